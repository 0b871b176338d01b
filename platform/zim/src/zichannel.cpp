#include "zichannel.h"

ZiChannel::ZiChannel(const ZiString& from, const ZiString& to, ZiIODevice* target)
    : ZiObject(from + " -> " + to, false)
    , m_from(from)
    , m_to(to)
    , m_target(target)
{
    ziDeclareClass("ZiChannel", [](ZiMetaClass& c) {
        c.handler(
            "forward", "void", { { "uchar *", "data" }, { "int", "size" } }, &ZiChannel::forward);
    });
    setProperty("from", from);
    setProperty("to", to);
}

ZiChannel::~ZiChannel() { ziDisconnectAll(); }

void ZiChannel::forward(unsigned char* data, int size)
{
    if (m_target->write(data, size) > 0)
        m_forwarded.fetch_add(size);
}
