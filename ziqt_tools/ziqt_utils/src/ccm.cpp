// Generated from the core library's headers: the names and values of its enums, in
// declaration order. Regenerate rather than edit by hand.
#include "ziqt_utils/ccm.h"

#include <zim/zicodeinfo.h>

namespace {

// One name and value of an enum. The struct holds only a literal pointer and an int, so the tables
// made of it are constant-initialised: they are complete before any constructor of a static object
// runs, whichever source file that object is in. A member with a constructor of its own, such as a
// string class, could lose that and leave the tables empty for an early caller.
struct Enumerator {
    // The bare enumerator name without its enum. It repeats between tables: Bold is 16 in
    // ZiCoutFormat and 2 in ZiConsole::Format, so a name means something only together with its
    // enum.
    const char* name;
    // Signed, since some enums use negative values, such as -1 for AddAll. Values need be neither
    // consecutive nor ascending: in ZiUSB::Endpoint::SynchronisationType the 2 of Asynchronous
    // stands before the 1 of Adaptive. Code that reads a table must therefore not use the position
    // as the value.
    int value;
};

// One row of the table of enums: a name and the enumerators that belong to it. It points at an
// array instead of holding one, so that enums of different lengths fit in the same table.
struct Enum {
    // The key under which the enum is registered, with its enclosing classes. Other code looks
    // enums up by this exact spelling: the connection dialog asks for ZiIODevice::DeviceMode and
    // ZiPacketExtractor::SplitMode, and its combo boxes get no entries from an enum that is not
    // found.
    const char* name;
    // Points at one of the static arrays above, which live as long as the library is loaded;
    // nothing here owns or frees them.
    const Enumerator* enumerators;
    // The length of the array, which the pointer no longer knows. It has to equal the number of
    // rows: a larger count makes registerEnum() read past the end of the array, a smaller one
    // silently drops the last enumerators. ZiCoutSpecialChar, for example, has the rows Null to
    // Quote and so a count of 5.
    int count;
};
// ZiCoutSpecialChar
const Enumerator e00[] = {
    { "Null", 0 },
    { "NewLine", 1 },
    { "Tab", 2 },
    { "Esc", 3 },
    { "Quote", 4 },
};
// ZiCoutAction
const Enumerator e01[] = {
    { "Flush", 0 },
    { "Backspace", 1 },
    { "ShowCursor", 2 },
    { "HideCursor", 3 },
    { "ClearScreen", 4 },
    { "SaveContol", 5 },
    { "RestoreControl", 6 },
};
// ZiCoutControl
const Enumerator e02[] = {
    { "AddNone", 0 },
    { "AddSpaces", 1 },
    { "AddNewLine", 2 },
    { "AddQuotes", 4 },
    { "AddAll", -1 },
};
// ZiCoutFormat
const Enumerator e03[] = {
    { "Bin", 1 },
    { "Oct", 2 },
    { "Dec", 4 },
    { "Hex", 8 },
    { "Bold", 16 },
    { "Faint", 32 },
    { "Italic", 64 },
    { "Underline", 128 },
    { "Blink", 256 },
    { "Black", 1024 },
    { "Red", 2048 },
    { "Green", 4096 },
    { "Blue", 8192 },
    { "Yellow", 16384 },
    { "Magenta", 32768 },
    { "Cyan", 65536 },
    { "White", 131072 },
    { "BackBlack", 262144 },
    { "BackRed", 524288 },
    { "BackGreen", 1048576 },
    { "BackBlue", 2097152 },
    { "BackYellow", 4194304 },
    { "BackMagenta", 8388608 },
    { "BackCyan", 16777216 },
    { "BackWhite", 33554432 },
    { "Default", 67108864 },
};
// ZiMathSolver::Method
const Enumerator e04[] = {
    { "Global", -1 },
    { "Eyler_1", 1 },
    { "Eyler_2", 2 },
    { "EylerKoshi", 3 },
    { "RungeKutta_4", 14 },
    { "AdamsBashfortMoulton_2", 22 },
    { "AdamsBashfortMoulton_3", 23 },
    { "AdamsBashfortMoulton_4", 24 },
    { "PolynomialApproximation_2", 32 },
    { "PolynomialApproximation_3", 33 },
    { "PolynomialApproximation_4", 34 },
    { "PolynomialApproximation_5", 35 },
};
// ZiVariant::Type
const Enumerator e05[] = {
    { "Invalid", 0 },
    { "Bool", 1 },
    { "Char", 2 },
    { "UChar", 3 },
    { "Short", 4 },
    { "UShort", 5 },
    { "Int", 6 },
    { "UInt", 7 },
    { "Long", 8 },
    { "ULong", 9 },
    { "LLong", 10 },
    { "ULLong", 11 },
    { "Float", 12 },
    { "Double", 13 },
    { "LDouble", 14 },
    { "Complexd", 15 },
    { "Complexld", 16 },
    { "BitArray", 17 },
    { "ByteArray", 18 },
    { "String", 19 },
    { "StringList", 20 },
    { "Time", 21 },
    { "Date", 22 },
    { "DateTime", 23 },
    { "SystemTime", 24 },
    { "Custom", 255 },
};
// ZiThread::Priority
const Enumerator e06[] = {
    { "ziLowerst", 0 },
    { "ziLow", 1 },
    { "ziNormal", 2 },
    { "ziHigh", 3 },
    { "ziHighest", 4 },
};
// ZiTimer::TimerImplementation
const Enumerator e07[] = {
    { "Thread", 1 },
    { "ThreadRT", 2 },
    { "Pool", 4 },
};
// ZiKbdListener::SpecialSymbol
const Enumerator e08[] = {
    { "UpArrow", -1 },
    { "DownArrow", -2 },
    { "RightArrow", -3 },
    { "LeftArrow", -4 },
    { "CtrlUpArrow", -5 },
    { "CtrlDownArrow", -6 },
    { "CtrlRightArrow", -7 },
    { "CtrlLeftArrow", -8 },
};
// ZiIODevice::DeviceMode
const Enumerator e09[] = {
    { "ReadOnly", 1 },
    { "WriteOnly", 2 },
    { "ReadWrite", 3 },
};
// ZiSerial::Parameters
const Enumerator e10[] = {
    { "ParityControl", 1 },
    { "ParityOdd", 2 },
    { "TwoStopBits", 4 },
};
// ZiSerial::Speed
const Enumerator e11[] = {
    { "S50", 50 },
    { "S75", 75 },
    { "S110", 110 },
    { "S300", 300 },
    { "S600", 600 },
    { "S1200", 1200 },
    { "S2400", 2400 },
    { "S4800", 4800 },
    { "S9600", 9600 },
    { "S19200", 19200 },
    { "S38400", 38400 },
    { "S57600", 57600 },
    { "S115200", 115200 },
    { "S1500000", 1500000 },
    { "S2000000", 2000000 },
    { "S2500000", 2500000 },
    { "S3000000", 3000000 },
    { "S3500000", 3500000 },
    { "S4000000", 4000000 },
};
// ZiEthernet::Type
const Enumerator e12[] = {
    { "UDP", 0 },
    { "TCP_Client", 1 },
    { "TCP_Server", 2 },
    { "TCP_SingleTCP", 3 },
};
// ZiEthernet::Parameters
const Enumerator e13[] = {
    { "ReuseAddress", 1 },
    { "Broadcast", 2 },
};
// ZiEthernet::InterfaceFlag
const Enumerator e14[] = {
    { "ifActive", 1 },
    { "ifRunning", 2 },
    { "ifBroadcast", 4 },
    { "ifMulticast", 8 },
    { "ifLoopback", 16 },
    { "ifPTP", 32 },
};
// ZiPacketExtractor::SplitMode
const Enumerator e15[] = {
    { "None", 0 },
    { "Header", 1 },
    { "Footer", 2 },
    { "HeaderAndFooter", 3 },
    { "Size", 4 },
    { "Timeout", 5 },
};
// ZiProtocol::Type
const Enumerator e16[] = {
    { "None", 0 },
    { "Serial", 1 },
    { "Ethernet", 2 },
};
// ZiProtocol::Quality
const Enumerator e17[] = {
    { "Unknown", 1 },
    { "Failure", 2 },
    { "Bad", 3 },
    { "Average", 4 },
    { "Good", 5 },
};
// ZiDiagnostics::Quality
const Enumerator e18[] = {
    { "Unknown", 1 },
    { "Failure", 2 },
    { "Bad", 3 },
    { "Average", 4 },
    { "Good", 5 },
};
// ZiConsole::Format
const Enumerator e19[] = {
    { "Normal", 1 },
    { "Bold", 2 },
    { "Faint", 4 },
    { "Italic", 8 },
    { "Underline", 16 },
    { "Blink", 32 },
    { "Inverse", 64 },
    { "Black", 256 },
    { "Red", 512 },
    { "Green", 1024 },
    { "Yellow", 2048 },
    { "Blue", 4096 },
    { "Magenta", 8192 },
    { "Cyan", 16384 },
    { "White", 32768 },
    { "BackBlack", 65536 },
    { "BackRed", 131072 },
    { "BackGreen", 262144 },
    { "BackYellow", 524288 },
    { "BackBlue", 1048576 },
    { "BackMagenta", 2097152 },
    { "BackCyan", 4194304 },
    { "BackWhite", 8388608 },
    { "Dec", 16777216 },
    { "Hex", 33554432 },
    { "Oct", 67108864 },
    { "Bin", 134217728 },
    { "Scientific", 268435456 },
    { "SystemTimeSplit", 536870912 },
    { "SystemTimeSeconds", 1073741824 },
};
// ZiConsole::Alignment
const Enumerator e20[] = {
    { "Nothing", 0 },
    { "Left", 1 },
    { "Right", 2 },
};
// ZiConsole::ConnectedState
const Enumerator e21[] = {
    { "Disconnected", 0 },
    { "FetchingData", 1 },
    { "Committing", 2 },
    { "Connected", 3 },
};
// eType
const Enumerator e22[] = {
    { "etNumber", 0 },
    { "etOperator", 1 },
    { "etVariable", 2 },
    { "etFunction", 3 },
};
// Operation
const Enumerator e23[] = {
    { "oNone", 0 },
    { "oAdd", 1 },
    { "oSubtract", 2 },
    { "oMultiply", 3 },
    { "oDivide", 4 },
    { "oResidue", 5 },
    { "oPower", 6 },
    { "oEqual", 7 },
    { "oNotEqual", 8 },
    { "oGreater", 9 },
    { "oSmaller", 10 },
    { "oGreaterEqual", 11 },
    { "oSmallerEqual", 12 },
    { "oAnd", 13 },
    { "oOr", 14 },
    { "oFunction", 15 },
};
// BaseFunctions
const Enumerator e24[] = {
    { "bfUnknown", 0 },
    { "bfSin", 1 },
    { "bfCos", 2 },
    { "bfTg", 3 },
    { "bfCtg", 4 },
    { "bfArcsin", 5 },
    { "bfArccos", 6 },
    { "bfArctg", 7 },
    { "bfArcctg", 8 },
    { "bfExp", 9 },
    { "bfRandom", 10 },
    { "bfSh", 11 },
    { "bfCh", 12 },
    { "bfTh", 13 },
    { "bfCth", 14 },
    { "bfSqrt", 15 },
    { "bfSqr", 16 },
    { "bfPow", 17 },
    { "bfAbs", 18 },
    { "bfLn", 19 },
    { "bfLg", 20 },
    { "bfLog", 21 },
    { "bfSign", 22 },
    { "bfIm", 23 },
    { "bfRe", 24 },
    { "bfArg", 25 },
    { "bfLen", 26 },
    { "bfConj", 27 },
    { "bfRad", 28 },
    { "bfDeg", 29 },
    { "bfJ0", 30 },
    { "bfJ1", 31 },
    { "bfJN", 32 },
    { "bfY0", 33 },
    { "bfY1", 34 },
    { "bfYN", 35 },
    { "bfMin", 36 },
    { "bfMax", 37 },
    { "bfClamp", 38 },
    { "bfStep", 39 },
    { "bfMix", 40 },
    { "bfDefined", 41 },
    { "bfCustom", 65535 },
};
// ZiSignals::Signal
const Enumerator e25[] = {
    { "Interrupt", 1 },
    { "Illegal", 2 },
    { "Abort", 4 },
    { "FPE", 8 },
    { "SegFault", 16 },
    { "Termination", 32 },
    { "Hangup", 64 },
    { "Quit", 128 },
    { "Kill", 256 },
    { "BrokenPipe", 512 },
    { "Timer", 1024 },
    { "UserDefined1", 2048 },
    { "UserDefined2", 4096 },
    { "ChildStopped", 8192 },
    { "Continue", 16384 },
    { "StopProcess", 32768 },
    { "StopTTY", 65536 },
    { "StopTTYInput", 131072 },
    { "StopTTYOutput", 262144 },
    { "All", 1048575 },
};
// ZiBinaryLog::PlayMode
const Enumerator e26[] = {
    { "PlayRealTime", 0 },
    { "PlayVariableSpeed", 1 },
    { "PlayStaticDelay", 2 },
};
// ZiBinaryLog::SplitMode
const Enumerator e27[] = {
    { "SplitNone", 0 },
    { "SplitTime", 1 },
    { "SplitSize", 2 },
    { "SplitCount", 3 },
};
// ZiUSB::Endpoint::Direction
const Enumerator e28[] = {
    { "Write", 0 },
    { "Read", 1 },
};
// ZiUSB::Endpoint::TransferType
const Enumerator e29[] = {
    { "Control", 0 },
    { "Isochronous", 1 },
    { "Bulk", 2 },
    { "Interrupt", 3 },
};
// ZiUSB::Endpoint::SynchronisationType
const Enumerator e30[] = {
    { "NoSynchonisation", 0 },
    { "Asynchronous", 2 },
    { "Adaptive", 1 },
    { "Synchronous", 3 },
};
// ZiUSB::Endpoint::UsageType
const Enumerator e31[] = {
    { "DataEndpoint", 0 },
    { "FeedbackEndpoint", 2 },
    { "ExplicitFeedbackDataEndpoint", 1 },
};
// Every enum to register, walked from top to bottom by the constructor below. The names have to
// differ, because a second row of the same name would replace the first in the registry.
// ZiProtocol::Quality and ZiDiagnostics::Quality hold the same five enumerators, yet stay two
// entries because their class names are part of the key.
const Enum enums[] = {
    { "ZiCoutSpecialChar", e00, 5 },
    { "ZiCoutAction", e01, 7 },
    { "ZiCoutControl", e02, 5 },
    { "ZiCoutFormat", e03, 26 },
    { "ZiMathSolver::Method", e04, 12 },
    { "ZiVariant::Type", e05, 26 },
    { "ZiThread::Priority", e06, 5 },
    { "ZiTimer::TimerImplementation", e07, 3 },
    { "ZiKbdListener::SpecialSymbol", e08, 8 },
    { "ZiIODevice::DeviceMode", e09, 3 },
    { "ZiSerial::Parameters", e10, 3 },
    { "ZiSerial::Speed", e11, 19 },
    { "ZiEthernet::Type", e12, 4 },
    { "ZiEthernet::Parameters", e13, 2 },
    { "ZiEthernet::InterfaceFlag", e14, 6 },
    { "ZiPacketExtractor::SplitMode", e15, 6 },
    { "ZiProtocol::Type", e16, 3 },
    { "ZiProtocol::Quality", e17, 5 },
    { "ZiDiagnostics::Quality", e18, 5 },
    { "ZiConsole::Format", e19, 30 },
    { "ZiConsole::Alignment", e20, 3 },
    { "ZiConsole::ConnectedState", e21, 4 },
    { "eType", e22, 4 },
    { "Operation", e23, 16 },
    { "BaseFunctions", e24, 43 },
    { "ZiSignals::Signal", e25, 20 },
    { "ZiBinaryLog::PlayMode", e26, 3 },
    { "ZiBinaryLog::SplitMode", e27, 4 },
    { "ZiUSB::Endpoint::Direction", e28, 2 },
    { "ZiUSB::Endpoint::TransferType", e29, 4 },
    { "ZiUSB::Endpoint::SynchronisationType", e30, 4 },
    { "ZiUSB::Endpoint::UsageType", e31, 3 },
};

// Adds one enum to the registry. It copies the names into core-library strings, so that readers of
// the registry work with the core library's types and not with the tables of this file. The
// registry pointer is dereferenced without a check, so ZiCodeInfo::init() has to have run.
void registerEnum(const char* name, const Enumerator* enumerators, int count)
{
    // This one object is first put into the registry and then filled through the same pointer, so
    // the writes below show up in the registered entry.
    auto* info = new ZiCodeInfo::EnumInfo;
    // A pointer already stored under the name is replaced; entries are never freed.
    (*ZiCodeInfo::enumsInfo)[ZiString(name)] = info;
    // The entry carries its own name besides the key, so code that holds only the entry can still
    // tell which enum it is.
    info->name = name;
    // The count is known, so the list is allocated once. The cast needs a count that is not
    // negative: -1 would become the largest size there is.
    info->enumerators.reserve(static_cast<std::size_t>(count));
    // Keeps the order of the table, which is also the order in which the connection dialog lists
    // the entries of its combo boxes. With a count of 0 the loop never runs and the enumerators
    // pointer is not read, so it may be null.
    for (int i = 0; i < count; ++i)
        info->enumerators.emplace_back(ZiString(enumerators[i].name), enumerators[i].value);
}

} // namespace

// Initialised with a constant and therefore set before any constructor runs. An instance in
// another source file may be constructed first and set it to true; this definition does not reset
// it afterwards.
bool __ClassInfo_CCM_H_Initializer__::_inited_ = false;

// The first construction in a process does all the work and the following ones return at once, so
// any number of source files can hold an instance. The flag is a plain bool without a lock: the
// first construction has to be over before another thread constructs an instance.
__ClassInfo_CCM_H_Initializer__::__ClassInfo_CCM_H_Initializer__()
{
    if (_inited_)
        return;
    // Set before the work and not after it, so that an instance constructed while the registry is
    // being filled returns instead of starting over.
    _inited_ = true;
    // Has to come before the first registerEnum(), which writes through the enumsInfo pointer.
    ZiCodeInfo::init();
    // An entry without enumerators: the count of 0 keeps the null pointer from being read.
    registerEnum("", nullptr, 0);
    for (const Enum& e : enums)
        registerEnum(e.name, e.enumerators, e.count);
}

// Fills the registry while the static objects of this file are initialised. If an instance
// elsewhere was constructed earlier, this one finds the flag set and does nothing.
static __ClassInfo_CCM_H_Initializer__ ccmInitializer;
