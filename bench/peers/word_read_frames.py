"""The word read at address 0x2A on the wire (of servo 1 unless another is
named), for both protocols, framed here on their own as the benchmark's C side frames them: the request,
the reply's size, and the check that a reply is the one asked for (the
responder answers with the ID and the address as the two data bytes)."""

ID = 1
ADDRESS = 0x2A


def rs_request(servo=ID):
    head = bytes([0xFA, 0xAF, servo, 0x0F, ADDRESS, 0x02, 0x00])
    check = 0
    for b in head[2:]:
        check ^= b
    return head + bytes([check])


def b3m_request(servo=ID):
    head = bytes([0x07, 0x03, 0x80, servo, ADDRESS, 0x02])
    return head + bytes([sum(head) & 0xFF])


# protocol: (request, reply size, offset of the two data bytes)
FRAMES = {
    "RS": (rs_request(), 10, 7),
    "B3M": (b3m_request(), 7, 4),
}
REQUESTS = {"RS": rs_request, "B3M": b3m_request}


def right(reply, data_at, servo=ID):
    return reply[data_at:data_at + 2] == bytes([servo, ADDRESS])
