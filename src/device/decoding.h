#pragma once
// Decoding of the 31-byte event records of a data packet.
#include "core/models.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <QVector>

#include <stdexcept>
#include <tuple>
#include <utility>

inline constexpr int EVENT_RECORD_SIZE = 31;
inline constexpr int YEAR_OFFSET = 2016;

// An impossible date or a record cut short: the whole packet fails.
class RecordDecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QByteArray registers_values_to_bin(const QVector<quint16>& registers_values);
struct EventParams {
    QByteArray date_word;         // record bytes 4..7
    QByteArray address_word;      // record bytes 8..11
    QByteArray event_code_bytes;  // record bytes 21..22
    QByteArray param_bytes;       // record bytes 23..26
};
EventParams get_event_params(const QByteArray& record);
QDateTime get_date(const QByteArray& date_word);
std::tuple<qint64, qint64, qint64, qint64> get_mzo_pvn_au_channel(const QByteArray& address_word);
qint64 get_event_code(const QByteArray& event_code_bytes);
qint64 get_add_param(const QByteArray& param_bytes);
// Value of a run of bits given most significant first as '0'/'1' characters.
quint64 bin_str_to_dec(QStringView bits);

// Decodes every record of a packet: (sequence value, decoded events). Pure.
std::pair<qint64, QList<DecodedEvent>> decode_data_packet(const QVector<quint16>& registers_values);
