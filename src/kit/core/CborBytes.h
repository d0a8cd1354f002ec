#pragma once
#include <QByteArrayView>
#include <QtGlobal>

// The bare bones of CBOR as the keyed archives' readers walk it: item heads and where items end,
// every read bounded by the bytes.
namespace kit::cbor {

// QCborValue's own limit: lists, maps and tags nest at most this deep.
constexpr int maximumNesting = 1024;
constexpr uchar breakByte = 0xff;

struct Head {
    int major = 0;
    int info = 0;
    quint64 argument = 0;
    qsizetype next = 0; // just past the head
};

// The head of the item at pos; false when the bytes end inside it or it uses a reserved size.
inline bool readHead(const uchar *p, qsizetype size, qsizetype pos, Head &h)
{
    if (pos < 0 || pos >= size)
        return false;
    h.major = p[pos] >> 5;
    h.info = p[pos] & 0x1f;
    h.next = pos + 1;
    h.argument = 0;
    if (h.info < 24) {
        h.argument = quint64(h.info);
    } else if (h.info <= 27) {
        const int length = 1 << (h.info - 24);
        if (size - h.next < length)
            return false;
        for (int i = 0; i < length; ++i)
            h.argument = (h.argument << 8) | p[h.next + i];
        h.next += length;
    } else if (h.info != 31) {
        return false;
    }
    return true;
}

// Past a byte or text string written in one piece, or -1 when it runs beyond the bytes (or, when
// checking, holds a text that is not UTF-8).
inline qsizetype stringEnd(const uchar *p, qsizetype size, const Head &h, bool check)
{
    if (h.argument > quint64(size - h.next))
        return -1;
    const qsizetype end = h.next + qsizetype(h.argument);
    if (check && h.major == 3 && !QByteArrayView(p + h.next, end - h.next).isValidUtf8())
        return -1;
    return end;
}

// Past the item at pos, or -1 when the bytes hold no item there that QCborValue reads without
// error. Without checking, the texts' UTF-8 is taken as already checked.
inline qsizetype skipItem(const uchar *p, qsizetype size, qsizetype pos, int depth, bool check)
{
    Head h;
    if (!readHead(p, size, pos, h))
        return -1;
    const bool indefinite = h.info == 31;
    switch (h.major) {
    case 0:
    case 1:
        return indefinite ? -1 : h.next;
    case 2:
    case 3: {
        if (!indefinite)
            return stringEnd(p, size, h, check);
        // Chunks of the same kind, each in one piece, up to a break.
        qsizetype at = h.next;
        while (at < size && p[at] != breakByte) {
            Head chunk;
            if (!readHead(p, size, at, chunk) || chunk.major != h.major || chunk.info == 31)
                return -1;
            at = stringEnd(p, size, chunk, check);
            if (at < 0)
                return -1;
        }
        return at < size ? at + 1 : -1;
    }
    case 4:
    case 5: {
        if (depth >= maximumNesting)
            return -1;
        qsizetype at = h.next;
        if (indefinite) {
            quint64 items = 0;
            while (at < size && p[at] != breakByte) {
                at = skipItem(p, size, at, depth + 1, check);
                if (at < 0)
                    return -1;
                ++items;
            }
            // A map's break may not fall between a key and its value.
            return at < size && (h.major == 4 || items % 2 == 0) ? at + 1 : -1;
        }
        // Every item takes a byte at least, so a count beyond the bytes left is refused at once.
        const quint64 room = quint64(size - at);
        if (h.argument > (h.major == 5 ? room / 2 : room))
            return -1;
        const quint64 items = h.major == 5 ? h.argument * 2 : h.argument;
        for (quint64 i = 0; i < items && at >= 0; ++i)
            at = skipItem(p, size, at, depth + 1, check);
        return at;
    }
    case 6:
        if (indefinite || depth >= maximumNesting)
            return -1;
        return skipItem(p, size, h.next, depth + 1, check);
    default:
        // Simple values below 32 may not take the two-byte form; a break ends no item here.
        if (indefinite || (h.info == 24 && h.argument < 32))
            return -1;
        return h.next;
    }
}
} // namespace kit::cbor
