#pragma once
// File permission bits that bind root as well. Tests run as root here, whom
// the bits do not stop: while a PermissionBitsEnforced lives, the calling
// thread has root's overrides of them (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH)
// switched off, so a folder without write permission allows no new files even
// to root. Other threads are not affected. Linux only; elsewhere, and for a
// user other than root, the bits bind anyway and this does nothing.
class PermissionBitsEnforced {
public:
    PermissionBitsEnforced();
    ~PermissionBitsEnforced();
    PermissionBitsEnforced(const PermissionBitsEnforced&) = delete;
    PermissionBitsEnforced& operator=(const PermissionBitsEnforced&) = delete;

private:
    bool restore_ = false;
    unsigned int effective_[2] = {0, 0};
};
