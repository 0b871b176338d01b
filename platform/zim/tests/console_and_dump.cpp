#include "zim/ziapplicationdump.h"
#include "zim/zibytearray.h"
#include "zim/zicout.h"
#include "zidir.h"
#include "zim/zifile.h"
#include "zim/ziglobal.h"
#include "zim/ziobject.h"
#include "zim/zitimemeasurer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Named : public ZiObject {
public:
    explicit Named(const ZiString& name, bool service = false)
        : ZiObject(name, service)
    {
        ziDeclareClass("Named", [](ZiMetaClass& c) {
            c.handler("poke", "void", { { "int", "times" } }, &Named::poke);
            c.event<int>("poked", "void", { { "int", "times" } });
        });
    }
    void poke(int) { }
};

// Takes a plain function pointer, so a lambda passed here cannot capture anything. The text is
// fetched before the buffer is switched off.
ZiString captured(void (*write)())
{
    ZiCout::setBufferActive(true, true);
    write();
    ZiString text = ZiCout::buffer(false);
    ZiCout::setBufferActive(false, false);
    return text;
}

} // namespace

TEST(ZiCout, controlFlagsAndManipulators)
{
    const ZiString text = captured([] {
        ZiCout(ZiCout::AddSpaces | ZiCout::AddNewLine)
            << ""
            << "[tag]" << 42u << "readed" << 3 << "bytes" << ZiHexBuffer("\x00\x01\xff", 3);
        ZiCout(ZiCout::AddSpaces | ZiCout::AddNewLine) << "send" << ZiByteArray { 0, 1, 2 };
        // No AddNewLine here, so the 7 runs straight into the next statement's output: 7 followed
        // by 0xff gives "70xff".
        ZiCout(ZiCout::AddSpaces | ZiCout::AddQuotes) << "q" << 7;
        ZiCout() << ZiCout::Hex << 255 << ZiCout::Dec << 255 << ZiCout::NewLine;
    });
    EXPECT_EQ(text, " [tag] 42 readed 3 bytes 00 01 ff\nsend {0, 1, 2}\n\"q\" 70xff255\n");
}

TEST(ZiCout, bufferStartsEmptyAndEnds)
{
    ZiCout::setBufferActive(true, true);
    ZiCout() << "one";
    // Activating again drops "one", so the buffer holds only what follows. Below, buffer(false)
    // leaves the text in place, while buffer(true) returns it and empties the buffer.
    ZiCout::setBufferActive(true, true);
    ZiCout() << "two";
    EXPECT_EQ(ZiCout::buffer(false), "two");
    EXPECT_EQ(ZiCout::buffer(true), "two");
    EXPECT_EQ(ZiCout::buffer(false), "");
    ZiCout::setBufferActive(false, false);
    EXPECT_FALSE(ZiCout::isBufferActive());
}

TEST(ZiApplicationDump, listsObjectsHandlersAndConnections)
{
    // The parentheses in the name, and the braces and line break in the property below, must come
    // out escaped so that they cannot be mistaken for the dump's own structure.
    Named plain("plain (one)");
    Named service("svc", true);
    ASSERT_TRUE(ZiObject::ziConnectU(&plain, "poked", &service, &service, "poke"));
    plain.setProperty("path", ZiString("a{b}\nc"));

    const ZiString dump = captured(dumpApplication);
    EXPECT_TRUE(dump.startsWith("application {\n"));
    EXPECT_TRUE(
        dump.contains("    pid: " + ZiString::number(static_cast<long long>(getpid())) + "\n"));
    EXPECT_TRUE(dump.contains("class Named(\"plain \\(one\\)\") {"));
    EXPECT_TRUE(dump.contains("class Named(\"svc\", __S__) {"));
    EXPECT_TRUE(dump.contains("path: \"a\\{b\\}\\nc\""));
    EXPECT_TRUE(dump.contains("poke: void(int times)"));
    EXPECT_TRUE(dump.contains("poked -> Named::poke"));
    EXPECT_TRUE(dump.contains("class ZiDevicePool(\"devicePool\", __S__)"));
    EXPECT_TRUE(dump.endsWith("}\n"));
}

// The dump answer: SIGUSR1 makes the process write its dump into the home directory, and the
// file is complete the moment it appears.
TEST(ZiApplicationDump, answersTheSignalWithAFile)
{
    char dir[] = "/tmp/zim-home-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // Must come before the path is asked for, because the dump file is expected directly under
    // HOME.
    setenv("HOME", dir, 1);
    Named marker("signal marker");
    const ZiString path = ziDumpFilePath(getpid());
    EXPECT_EQ(
        path, ZiString(dir) + "/_ZIM_DUMP_" + ZiString::number(static_cast<long long>(getpid())));

    // Repeating shows that the process keeps answering after the first signal. Each round removes
    // the file, so the next wait cannot be satisfied by an old dump.
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(kill(getpid(), SIGUSR1), 0);
        ZiTimeMeasurer waited;
        while (!ZiFile::isExists(path) && waited.elapsed_s() < 5.0)
            ziUSleep(1000);
        ZiFile file(path, ZiIODevice::ReadOnly);
        ASSERT_TRUE(file.isOpen());
        const ZiString text = file.readAll(false).toString();
        EXPECT_TRUE(text.startsWith("application {"));
        EXPECT_TRUE(text.contains("class Named(\"signal marker\")"));
        EXPECT_TRUE(text.endsWith("}\n"));
        EXPECT_TRUE(file.remove());
        EXPECT_FALSE(ZiFile::isExists(path));
    }
    rmdir(dir);
}

TEST(ZiFile, writeReadRemove)
{
    char dir[] = "/tmp/zim-file-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const ZiString path = ZiString(dir) + "/f";
    EXPECT_FALSE(ZiFile::isExists(path));
    {
        ZiFile missing(path, ZiIODevice::ReadOnly);
        EXPECT_FALSE(missing.isOpen());
        EXPECT_TRUE(missing.readAll().isEmpty());
    }
    {
        ZiFile out(path, ZiIODevice::WriteOnly);
        ASSERT_TRUE(out.isOpen());
        EXPECT_EQ(out.write(ZiByteArray::fromString("hello")), 5);
    }
    // The writer has gone out of scope by now, so its file is closed before this one reads. Both
    // reads below return the whole "hello": readAll(true) does not use up the content.
    ZiFile in(path, ZiIODevice::ReadOnly);
    EXPECT_EQ(in.readAll(true).toString(), "hello");
    EXPECT_EQ(in.readAll(false).toString(), "hello");
    EXPECT_EQ(in.write("x", 1), -1);
    EXPECT_TRUE(in.remove());
    EXPECT_FALSE(in.isOpen());
    EXPECT_FALSE(ZiFile::isExists(path));
    rmdir(dir);
}

TEST(ZiDir, homeHasNoTrailingSlash)
{
    setenv("HOME", "/tmp/some/home/", 1);
    EXPECT_EQ(ZiDir::home(), "/tmp/some/home");
}
