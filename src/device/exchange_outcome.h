#pragma once
// How one request's exchange on the line ended. The same value is recorded
// in the line's traffic and carried by a failed request's ModbusReplyError,
// so that the traffic window and the log tell one exchange alike.

enum class ExchangeOutcome {
    reply,         // a valid reply
    no_reply,      // nothing, or no whole frame, within the reply timeout
    bad_crc,       // a frame whose CRC does not match: noise on the line
    exception,     // the unit refused the request with a Modbus exception
    bad_reply,     // a frame of the wrong length or function, or a malformed exception
    other_unit,    // a frame from another address
    line_failure,  // the port itself failed (the request may not have gone out)
};
