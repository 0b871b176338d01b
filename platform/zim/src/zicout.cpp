/*
 * Collects the output of one statement and delivers it in one piece. The << operators append to
 * m_text, and the destructor passes the finished text to the shared buffer or to standard output.
 * The process-wide Console holds that buffer and the mutex under which texts are delivered, so
 * texts from several threads do not mix. Text is dropped when standard output is /dev/null and no
 * buffer is active. Style and cursor codes are added only for a terminal with no active buffer.
 */
#include "zim/zicout.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Console {
    std::mutex mutex;
    // Also read without the lock, to learn whether output goes anywhere.
    std::atomic<bool> bufferActive { false };
    ZiString buffer;
};

Console& console()
{
    // Never deleted, so destructors of static objects can still print while the process exits.
    static auto* c = new Console;
    return *c;
}

const char* styleCode(int format)
{
    switch (format) {
    case ZiCout::Bold:
        return "\033[1m";
    case ZiCout::Faint:
        return "\033[2m";
    case ZiCout::Italic:
        return "\033[3m";
    case ZiCout::Underline:
        return "\033[4m";
    case ZiCout::Blink:
        return "\033[5m";
    case ZiCout::Black:
        return "\033[30m";
    case ZiCout::Red:
        return "\033[31m";
    case ZiCout::Green:
        return "\033[32m";
    case ZiCout::Yellow:
        return "\033[33m";
    case ZiCout::Blue:
        return "\033[34m";
    case ZiCout::Magenta:
        return "\033[35m";
    case ZiCout::Cyan:
        return "\033[36m";
    case ZiCout::White:
        return "\033[37m";
    case ZiCout::BackBlack:
        return "\033[40m";
    case ZiCout::BackRed:
        return "\033[41m";
    case ZiCout::BackGreen:
        return "\033[42m";
    case ZiCout::BackYellow:
        return "\033[43m";
    case ZiCout::BackBlue:
        return "\033[44m";
    case ZiCout::BackMagenta:
        return "\033[45m";
    case ZiCout::BackCyan:
        return "\033[46m";
    case ZiCout::BackWhite:
        return "\033[47m";
    default:
        // Null means that the value has no escape code, and the caller then appends nothing.
        return nullptr;
    }
}

bool stdoutIsNull()
{
    // Looked up once. The value 0 stands for a failed lookup and makes the function answer false,
    // so in doubt the output is kept.
    static const dev_t nullDevice = [] {
        struct stat s { };
        return stat("/dev/null", &s) == 0 && S_ISCHR(s.st_mode) ? s.st_rdev : dev_t(0);
    }();
    struct stat s { };
    return nullDevice != 0 && fstat(STDOUT_FILENO, &s) == 0 && S_ISCHR(s.st_mode)
        && s.st_rdev == nullDevice;
}

// True while what is written is thrown away: standard output is /dev/null and no buffer
// takes it. Standard output is looked at again every 50 ms, since a program may point it
// elsewhere; more often would cost what skipping the output saves.
bool outputDiscarded()
{
    // Long before any clock reading, so that the first call looks.
    static std::atomic<std::int64_t> checkedAt { -1000000 };
    static std::atomic<bool> toNull { false };
    // An active buffer takes the text wherever standard output goes, so this case is settled
    // before the clock is read.
    if (console().bufferActive.load())
        return false;
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    std::int64_t last = checkedAt.load();
    // Of several threads that find the check due, the exchange lets one do it; the others use the
    // last answer. After a check at 1000 ms, a call at 1049 reuses the result and one at 1050
    // looks again.
    if (now - last >= 50 && checkedAt.compare_exchange_strong(last, now))
        toNull.store(stdoutIsNull());
    return toNull.load();
}

bool consoleIsTerminal()
{
    // Asked once at first use; redirecting standard output later does not change this answer.
    static const bool terminal = isatty(STDOUT_FILENO) == 1;
    return terminal;
}

} // namespace

ZiCout::ZiCout(int control)
    : m_control(control)
{
}

ZiCout::~ZiCout()
{
    // The reset goes before the newline, so the style does not run on into the next line.
    if (m_styled)
        m_text += "\033[0m";
    if (m_control & AddNewLine)
        m_text += '\n';
    if (outputDiscarded())
        return;
    Console& c = console();
    std::lock_guard<std::mutex> guard(c.mutex);
    // Read again under the lock, because setBufferActive() may have switched the buffer since
    // outputDiscarded() looked.
    if (c.bufferActive) {
        c.buffer += m_text;
        return;
    }
    std::fwrite(m_text.data(), 1, m_text.size(), stdout);
    // Without a newline or Flush, the text may stay in the stdio buffer for now.
    if (m_flush || (m_control & AddNewLine))
        std::fflush(stdout);
}

void ZiCout::beginItem()
{
    // The first item gets no space before it. Styles, actions and special characters bypass this
    // method, so they neither get a space nor count as items.
    if (!m_first && (m_control & AddSpaces))
        m_text += ' ';
    m_first = false;
}

void ZiCout::appendText(const ZiString& text, bool quotable)
{
    beginItem();
    // Only the two string operators pass quotable as true; numbers, lists, single characters and
    // bytes stay bare even with AddQuotes.
    const bool quote = quotable && (m_control & AddQuotes);
    if (quote)
        m_text += '"';
    m_text += text;
    if (quote)
        m_text += '"';
}

ZiCout& ZiCout::operator<<(const char* text)
{
    appendText(ZiString(text), true);
    return *this;
}

ZiCout& ZiCout::operator<<(const ZiString& text)
{
    appendText(text, true);
    return *this;
}

ZiCout& ZiCout::operator<<(const ZiStringList& list)
{
    appendText("{" + list.join(", ") + "}", false);
    return *this;
}

ZiCout& ZiCout::operator<<(const ZiByteArray& bytes)
{
    ZiString text("{");
    for (int i = 0; i < bytes.size(); ++i) {
        if (i)
            text += ", ";
        const unsigned value = bytes[static_cast<std::size_t>(i)];
        // Base 16 pads to two digits: the bytes 5 and 16 give {0x05, 0x10}, but {5, 16} in base
        // 10.
        if (m_base == 16)
            text += ZiString(value < 16 ? "0x0" : "0x")
                + ZiString::number(static_cast<unsigned long long>(value), 16);
        else
            text += ZiString::number(static_cast<unsigned long long>(value), m_base);
    }
    text += "}";
    appendText(text, false);
    return *this;
}

ZiCout& ZiCout::operator<<(const ZiHexBuffer& bytes)
{
    static const char digits[] = "0123456789abcdef";
    // Called before the discard test, so the spacing of later items is the same whether or not the
    // dump is skipped.
    beginItem();
    // A server that dumps every chunk it reads spends much of its time on these; nobody reads
    // them when they go to /dev/null.
    if (outputDiscarded())
        return *this;
    // Written in place into one buffer with room for the end of the line: a server's debug
    // lines show whole received chunks, and copying them around costs more than writing them.
    std::string line = m_text.toStdString();
    const std::size_t start = line.size();
    line.reserve(start + bytes.size * 3 + 16);
    // Three bytes need 3 * 3 - 1 = 8 characters, as in "01 a7 ff". Filling with spaces puts the
    // separators in place, so the loop writes only digits. Zero bytes are handled apart, since 0 -
    // 1 would wrap around to a huge size.
    line.resize(start + (bytes.size ? bytes.size * 3 - 1 : 0), ' ');
    char* out = line.data() + start;
    for (std::size_t i = 0; i < bytes.size; ++i, out += 3) {
        // The high half of the byte comes first: 0xa7 gives 'a', then '7'. The base set by Hex or
        // Dec plays no part here.
        out[0] = digits[bytes.data[i] >> 4];
        out[1] = digits[bytes.data[i] & 0xf];
    }
    m_text = ZiString(std::move(line));
    return *this;
}

ZiCout& ZiCout::operator<<(char c)
{
    appendText(ZiString(1, c), false);
    return *this;
}

ZiCout& ZiCout::operator<<(bool value)
{
    appendText(value ? "true" : "false", false);
    return *this;
}

ZiCout& ZiCout::number(long long value)
{
    ZiString text = ZiString::number(value, m_base);
    // The sign has to stand before the prefix: -16 is first "-10", mid(1) leaves "10", and the
    // result is "-0x10". Bases 2 and 8 get no prefix.
    if (m_base == 16)
        text = (value < 0 ? "-0x" : "0x") + (value < 0 ? text.mid(1) : text);
    appendText(text, false);
    return *this;
}

ZiCout& ZiCout::unsignedNumber(unsigned long long value)
{
    ZiString text = ZiString::number(value, m_base);
    if (m_base == 16)
        text = "0x" + text;
    appendText(text, false);
    return *this;
}

ZiCout& ZiCout::operator<<(double value)
{
    // m_base is not used, so a preceding Hex or Bin does not affect doubles.
    appendText(ZiString::number(value, 10), false);
    return *this;
}

ZiCout& ZiCout::operator<<(const void* pointer)
{
    // Pointers are written in base 16 whatever base is set, without padding.
    appendText("0x"
            + ZiString::number(
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(pointer)), 16),
        false);
    return *this;
}

ZiCout& ZiCout::operator<<(SpecialChar c)
{
    // Indexed by the enum value, so the order here must follow SpecialChar; values outside Null to
    // Quote add nothing.
    static const char chars[] = { '\0', '\n', '\t', '\033', '"' };
    if (c >= Null && c <= Quote)
        m_text += chars[c];
    return *this;
}

ZiCout& ZiCout::operator<<(Action action)
{
    const bool terminal = consoleIsTerminal() && !isBufferActive();
    switch (action) {
    case Flush:
        // Only noted here; the destructor flushes after it has written the text.
        m_flush = true;
        break;
    case Backspace:
        m_text += '\b';
        break;
    case ShowCursor:
        if (terminal)
            m_text += "\033[?25h";
        break;
    case HideCursor:
        if (terminal)
            m_text += "\033[?25l";
        break;
    case ClearScreen:
        if (terminal)
            m_text += "\033[2J\033[H";
        break;
    case SaveContol:
        if (terminal)
            m_text += "\0337";
        break;
    case RestoreControl:
        if (terminal)
            m_text += "\0338";
        break;
    }
    return *this;
}

ZiCout& ZiCout::operator<<(Format format)
{
    // A base stays in force for the later numbers of this object and returns at once; the styles
    // go on to the code below.
    switch (format) {
    case Bin:
        m_base = 2;
        return *this;
    case Oct:
        m_base = 8;
        return *this;
    case Dec:
        m_base = 10;
        return *this;
    case Hex:
        m_base = 16;
        return *this;
    case Default:
        m_base = 10;
        // A reset is added only if a style was. Clearing m_styled then keeps the destructor from
        // adding a second one.
        if (m_styled)
            m_text += "\033[0m";
        m_styled = false;
        return *this;
    default:
        break;
    }
    const char* code = styleCode(format);
    if (code && consoleIsTerminal() && !isBufferActive()) {
        m_text += code;
        m_styled = true;
    }
    return *this;
}

void ZiCout::setBufferActive(bool active, bool clear)
{
    Console& c = console();
    std::lock_guard<std::mutex> guard(c.mutex);
    // Clearing and switching share one lock, so no text can slip in between. With clear false,
    // text already collected stays readable through buffer() after switching off.
    if (clear)
        c.buffer.clear();
    c.bufferActive = active;
}

bool ZiCout::isBufferActive()
{
    Console& c = console();
    // The mutex is not recursive, so this must not be called while holding it.
    std::lock_guard<std::mutex> guard(c.mutex);
    return c.bufferActive;
}

ZiString ZiCout::buffer(bool clear)
{
    Console& c = console();
    std::lock_guard<std::mutex> guard(c.mutex);
    // Copied and cleared under one lock; otherwise text added in between would be lost.
    ZiString text = c.buffer;
    if (clear)
        c.buffer.clear();
    return text;
}
