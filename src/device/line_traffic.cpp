/*
 * Keeps the latest exchanges in a ring of fixed size and turns them into text for display.
 * Exchange n lives in slot (n - 1) modulo the capacity; record writes by that rule and
 * exchanges_after reads by it, so the two must change together. One mutex guards the slots and the
 * counter, while the listener is called outside it. The formatting functions work on an exchange
 * passed to them and never touch the ring.
 */
#include "device/line_traffic.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <stdexcept>

namespace {

// "ответ другого адреса, 1000.0 мс" fits.
constexpr int OUTCOME_WIDTH = 32;

}  // namespace

LineTraffic::LineTraffic(int capacity)
{
    // Zero slots would make record divide by zero when it picks a slot.
    if (capacity < 1)
        throw std::invalid_argument("a traffic ring holds at least one exchange");
    slots_.resize(static_cast<std::size_t>(capacity));
}

void LineTraffic::record(const LineExchange& exchange)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The counter is still that of the previous exchange here, so number 1 goes to slot 0. With
    // 4000 slots, number 4001 overwrites slot 0 again.
    LineExchange& slot = slots_[last_number_ % slots_.size()];
    // The frames' bytes only as far as they go: most frames are short.
    slot.sent_at_ms = exchange.sent_at_ms;
    slot.reply_time_us = exchange.reply_time_us;
    slot.unit = exchange.unit;
    slot.function = exchange.function;
    slot.start_register = exchange.start_register;
    slot.register_count = exchange.register_count;
    slot.outcome = exchange.outcome;
    slot.modbus_exception = exchange.modbus_exception;
    // The clamp keeps the copies below within the 256-byte arrays. Bytes behind the new length
    // stay from the slot's earlier exchange, so readers must go by the length.
    slot.request_length = std::clamp(exchange.request_length, 0, MAX_FRAME_BYTES);
    slot.reply_length = std::clamp(exchange.reply_length, 0, MAX_FRAME_BYTES);
    std::copy_n(exchange.request.begin(), slot.request_length, slot.request.begin());
    std::copy_n(exchange.reply.begin(), slot.reply_length, slot.reply.begin());
    // The ring sets the number; whatever the caller put in exchange.number is ignored.
    slot.number = ++last_number_;
    if (!listener_)
        return;
    // The listener gets a copy: the slot may be overwritten once the lock is gone.
    const LineExchange told = slot;
    // Unlocked first, so a listener may call back into the ring without a deadlock and a slow one
    // does not hold up other threads. With several recording threads, its calls may overlap or
    // come out of number order.
    lock.unlock();
    listener_(told);
}

std::vector<LineExchange> LineTraffic::exchanges_after(std::uint64_t after) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // With 4000 slots and 4005 recorded, the oldest kept is 6. A reader that fell further behind
    // gets no error, only a gap in the numbers.
    const std::uint64_t oldest_kept = last_number_ > slots_.size() ? last_number_ - slots_.size() + 1 : 1;
    const std::uint64_t first = std::max(after + 1, oldest_kept);
    std::vector<LineExchange> taken;
    // Nothing new. Returning here also keeps the unsigned subtraction below from wrapping when
    // `after` lies beyond the latest number.
    if (first > last_number_)
        return taken;
    taken.reserve(static_cast<std::size_t>(last_number_ - first + 1));
    for (std::uint64_t number = first; number <= last_number_; ++number)
        taken.push_back(slots_[(number - 1) % slots_.size()]);
    return taken;
}

std::uint64_t LineTraffic::last_number() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return last_number_;
}

QString exchange_outcome_text(const LineExchange& exchange)
{
    switch (exchange.outcome) {
    case ExchangeOutcome::reply: return QStringLiteral("ответ");
    case ExchangeOutcome::no_reply: return QStringLiteral("нет ответа");
    case ExchangeOutcome::bad_crc: return QStringLiteral("ошибка CRC");
    case ExchangeOutcome::exception: return QStringLiteral("исключение %1").arg(exchange.modbus_exception);
    case ExchangeOutcome::bad_reply: return QStringLiteral("неверный ответ");
    case ExchangeOutcome::other_unit: return QStringLiteral("ответ другого адреса");
    case ExchangeOutcome::line_failure: return QStringLiteral("ошибка порта");
    }
    // Reached only by a value outside the enumeration.
    return QString();
}

QString frame_hex(const std::uint8_t* bytes, int length)
{
    if (length <= 0)
        return QStringLiteral("—");
    QString text;
    // Two digits and a space for each byte.
    text.reserve(length * 3);
    for (int i = 0; i < length; ++i) {
        if (i > 0)
            text += QLatin1Char(' ');
        text += QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

QStringList exchange_lines(const LineExchange& exchange)
{
    const QString time_format = QStringLiteral("HH:mm:ss.zzz");
    const QDateTime sent = QDateTime::fromMSecsSinceEpoch(exchange.sent_at_ms);
    const QDateTime answered = sent.addMSecs(exchange.reply_time_us / 1000);
    // Fixed widths: the columns stay aligned from line to line, and the
    // outcome comes before the bytes, which a packet makes long.
    const QString request = QStringLiteral("%1  ф.%2 рег. %3 ×%4  ")
                                .arg(exchange.unit, 2)
                                .arg(exchange.function, -2)
                                .arg(exchange.start_register, -5)
                                .arg(exchange.register_count, -3);
    // The C locale keeps the decimal point whatever the user's locale is.
    const QString reply_time = QLocale::c().toString(double(exchange.reply_time_us) / 1000.0, 'f', 1);
    const QString outcome = exchange_outcome_text(exchange) + QStringLiteral(", ") + reply_time + QStringLiteral(" мс");
    // The request's line fills the outcome column with blanks, so the bytes of both lines start in
    // the same column. leftJustified pads but does not cut, so an outcome over 32 characters would
    // shift its bytes to the right.
    return {
        sent.toString(time_format) + QStringLiteral(" → ") + request + QString(OUTCOME_WIDTH, QLatin1Char(' ')) +
            QStringLiteral("  ") + frame_hex(exchange.request.data(), exchange.request_length),
        answered.toString(time_format) + QStringLiteral(" ← ") + request + outcome.leftJustified(OUTCOME_WIDTH) +
            QStringLiteral("  ") + frame_hex(exchange.reply.data(), exchange.reply_length),
    };
}
