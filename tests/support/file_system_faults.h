#pragma once
// What a field PC does to the program's files, made real on Linux: a full
// disk (a small tmpfs), a file that may only be read (the immutable flag, or
// a read-only bind mount where the file system has no such flag) and a
// folder that may not be written (a read-only bind mount). Tests run as root
// here, where permission bits alone deny nothing. Each needs privileges a
// container may lack: then `available()` is false and `why_not` says why, for
// the test's skip message. Everything is undone on destruction.
#include <QString>

class SmallFileSystem {
public:
    // Mounts a tmpfs of `bytes` on `dir` (created when missing).
    SmallFileSystem(const QString& dir, qint64 bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool available() const { return mounted_; }
    QString why_not;
    // Takes every free byte with a filler file; `free_space()` frees it again.
    bool fill();
    void free_space();

private:
    QString dir_;
    bool mounted_ = false;
};

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const QString& file);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool available() const { return immutable_ || bind_mounted_; }
    QString why_not;

private:
    QString file_;
    bool immutable_ = false;
    bool bind_mounted_ = false;
};

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& dir);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool available() const { return mounted_; }
    QString why_not;

private:
    QString dir_;
    bool mounted_ = false;
};
