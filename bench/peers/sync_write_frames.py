"""The synchronised write of a control loop on the wire, for both protocols,
framed here on their own as the benchmark's C side frames them: one word to
each servo at one address, low byte first."""


def rs_sync_write(address, goals):
    """goals: (ID, word) pairs.  FA AF 00 00 address 03 count [ID lo hi]... xor"""
    body = bytes([0x00, 0x00, address, 0x03, len(goals)])
    for servo, word in goals:
        body += bytes([servo, word & 0xFF, word >> 8])
    check = 0
    for b in body:
        check ^= b
    return bytes([0xFA, 0xAF]) + body + bytes([check])


def b3m_sync_write(address, goals):
    """size 04 80 [ID lo hi]... address count sum"""
    body = bytes([0x04, 0x80])
    for servo, word in goals:
        body += bytes([servo, word & 0xFF, word >> 8])
    body += bytes([address, len(goals)])
    packet = bytes([len(body) + 2]) + body
    return packet + bytes([sum(packet) & 0xFF])


SYNC_WRITES = {"RS": rs_sync_write, "B3M": b3m_sync_write}
