#pragma once
// The units of the pictures' site, with logs a field engineer would find
// plausible: every event of a unit carries its own МЗО-И number; ПВН events
// name one of a few ПВН-И with small АУ and channel numbers, the unit's own
// events none; parameters are small; events follow each other by minutes,
// within a few days; routine codes (information, returns to normal) far
// outnumber alarms. The same seed gives the same log.
#include "record_encoding.h"

#include <QDateTime>

#include <cstdint>
#include <random>
#include <vector>

class SiteUnit {
public:
    // The codes come from the message files of the working directory; their
    // colours weigh how often each comes.
    SiteUnit(int address, std::uint32_t seed, QDateTime start);

    // The next event, up to `longest_pause` seconds after the one before.
    UnitEvent next(int longest_pause = 3600);
    std::vector<UnitEvent> log(int length);
    // Later events come after `moment`.
    void resume_at(const QDateTime& moment) { clock_ = moment; }
    // The moment of the latest event made.
    QDateTime last() const { return clock_; }

private:
    int draw(int low, int high);

    int address_;
    std::mt19937 engine_;
    QDateTime clock_;
    // Each code as often as its colour's weight says.
    std::vector<std::uint16_t> drawn_codes_;
};
