#pragma once

#include "zim/zim_export.h"

#include "zim/zibytearray.h"
#include "zim/zihexbuffer.h"
#include "zim/zistring.h"
#include "zim/zistringlist.h"

/// Console output of the core library. A ZiCout collects one message and writes it whole when
/// it is destroyed, so that messages of different threads never interleave:
///     ZiCout(ZiCout::AddSpaces | ZiCout::AddNewLine) << tag << "server started" << address;
/// While the buffer is active, messages go into the buffer instead of the console.
class ZIM_EXPORT ZiCout {
public:
    /// Control characters that can be written as items.
    enum SpecialChar { Null = 0, NewLine = 1, Tab = 2, Esc = 3, Quote = 4 };
    /// Terminal actions that can be written as items.
    enum Action {
        Flush = 0,
        Backspace = 1,
        ShowCursor = 2,
        HideCursor = 3,
        ClearScreen = 4,
        SaveContol = 5,
        RestoreControl = 6
    };
    /// How items are joined: blanks between items, a line feed at the end, quotes around texts.
    enum Control { AddNone = 0, AddSpaces = 1, AddNewLine = 2, AddQuotes = 4, AddAll = -1 };
    /// Number bases and terminal styles for the items that follow.
    enum Format {
        Bin = 1,
        Oct = 2,
        Dec = 4,
        Hex = 8,
        Bold = 16,
        Faint = 32,
        Italic = 64,
        Underline = 128,
        Blink = 256,
        Black = 1024,
        Red = 2048,
        Green = 4096,
        Blue = 8192,
        Yellow = 16384,
        Magenta = 32768,
        Cyan = 65536,
        White = 131072,
        BackBlack = 262144,
        BackRed = 524288,
        BackGreen = 1048576,
        BackBlue = 2097152,
        BackYellow = 4194304,
        BackMagenta = 8388608,
        BackCyan = 16777216,
        BackWhite = 33554432,
        Default = 67108864
    };

    /// An empty message whose items are joined as 'control' (Control flags) says.
    explicit ZiCout(int control = AddNone);
    ~ZiCout();
    ZiCout(const ZiCout&) = delete;
    ZiCout& operator=(const ZiCout&) = delete;

    /// Appends a text.
    ZiCout& operator<<(const char* text);
    /// Appends a text.
    ZiCout& operator<<(const ZiString& text);
    /// Appends the texts of a list.
    ZiCout& operator<<(const ZiStringList& list);
    /// Appends bytes as text.
    ZiCout& operator<<(const ZiByteArray& bytes);
    /// Appends bytes in hexadecimal; nothing while the output is thrown away (standard
    /// output on /dev/null and no buffer active).
    ZiCout& operator<<(const ZiHexBuffer& bytes);
    /// Appends one character.
    ZiCout& operator<<(char c);
    /// Appends "true" or "false".
    ZiCout& operator<<(bool value);
    /// Appends a number in the current base.
    ZiCout& operator<<(int value) { return number(value); }
    /// Appends a number in the current base.
    ZiCout& operator<<(long value) { return number(value); }
    /// Appends a number in the current base.
    ZiCout& operator<<(long long value) { return number(value); }
    /// Appends a number in the current base.
    ZiCout& operator<<(unsigned int value) { return unsignedNumber(value); }
    /// Appends a number in the current base.
    ZiCout& operator<<(unsigned long value) { return unsignedNumber(value); }
    /// Appends a number in the current base.
    ZiCout& operator<<(unsigned long long value) { return unsignedNumber(value); }
    /// Appends a floating-point number.
    ZiCout& operator<<(double value);
    /// Appends an address in hexadecimal.
    ZiCout& operator<<(const void* pointer);
    /// Appends a control character.
    ZiCout& operator<<(SpecialChar c);
    /// Appends a terminal action; Flush writes what is collected at once.
    ZiCout& operator<<(Action action);
    /// Base flags change how the following numbers are written; style flags apply to the
    /// following items on a terminal; Default resets both.
    ZiCout& operator<<(Format format);

    /// Diverts all console output into the buffer (emptied first when 'clear' is set), or ends
    /// the diversion.
    static void setBufferActive(bool active, bool clear);
    /// True while console output goes into the buffer.
    static bool isBufferActive();
    /// The buffered text; empties the buffer when 'clear' is set.
    static ZiString buffer(bool clear);

private:
    ZiCout& number(long long value);
    ZiCout& unsignedNumber(unsigned long long value);
    void beginItem();
    void appendText(const ZiString& text, bool quotable);

    int m_control;
    int m_base = 10;
    bool m_first = true;
    bool m_styled = false;
    bool m_flush = false;
    ZiString m_text;
};
