// Test support for the definition reader: a kind whose callbacks record a
// trace of what the reader handed them, and capture of the log that
// warnings go to.
#ifndef KRAG_TESTS_QSL_HARNESS_H
#define KRAG_TESTS_QSL_HARNESS_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "qsl/main.h"
#include "tests/qsl/fake_host.h"
#include "tests/support/report.h"
#include "tests/support/temp_dir.h"

namespace qsl_test
{
// What the recording kind saw: "B(NAME)" or "B(NAME,++)" for an entry
// begin, "F(FIELD=contents#index)" with a "!" after the index for the last
// value, "E" for an entry end, "C" for #CLEARALL; one per line.
inline std::string trace;

inline void RecordBegin(const char *name, bool extend)
{
    trace += std::string("B(") + name + (extend ? ",++" : "") + ")\n";
}

inline void RecordField(const char *field, const char *contents, int index, bool is_last)
{
    trace += std::string("F(") + field + "=" + contents + "#" + std::to_string(index) +
             (is_last ? "!" : "") + ")\n";
}

inline void RecordEnd()
{
    trace += "E\n";
}

inline void RecordClear()
{
    trace += "C\n";
}

// A kind with these callbacks, reading texts tagged THINGS.
inline readinfo_s Kind(void (*begin)(const char *, bool),
                       void (*field)(const char *, const char *, int, bool), void (*end)(),
                       void (*clear)())
{
    readinfo_s info = {};
    info.tag = "THINGS";
    info.entry_begin = begin;
    info.field_value = field;
    info.entry_end = end;
    info.clear_kind = clear;
    return info;
}

inline readinfo_s RecordingKind(const char *tag = "THINGS")
{
    readinfo_s info = Kind(RecordBegin, RecordField, RecordEnd, RecordClear);
    info.tag = tag;
    return info;
}

// Reads `text` as the lump "TESTLUMP" of a kind; the trace.
inline std::string ReadWith(readinfo_s info, const std::string &text)
{
    trace.clear();
    info.lumpname = "TESTLUMP";
    info.text_data = text.data();
    info.text_size = (int)text.size();
    EXPECT_TRUE(QSL_MainReadFile(&info));
    return trace;
}

inline std::string Read(const std::string &text, const char *tag = "THINGS")
{
    return ReadWith(RecordingKind(tag), text);
}

// Reads `body`, opened with the top tag, through a kind's reader.
inline void ReadSource(bool (*read)(const void *, int), const char *tag, const std::string &body)
{
    std::string text = std::string("<") + tag + ">\n" + body;
    EXPECT_TRUE(read(text.data(), (int)text.size()));
}

// Sends the log to a fresh file and resets the reporting switches; Log()
// is what was printed since.
class LoggedTest : public testing::Test
{
protected:
    void SetUp() override
    {
        *krag_test::LogSlot() = fopen(dir.File("KRAG2.log").c_str(), "w");
        strict_errors = false;
        lax_errors = false;
        no_warnings = false;
        engine_version = 204;
    }

    void TearDown() override
    {
        FILE *&log = *krag_test::LogSlot();
        if (log)
            fclose(log);
        log = nullptr;
    }

    std::string Log() const
    {
        fflush(*krag_test::LogSlot());
        return krag_test::ReadFile(dir.File("KRAG2.log"));
    }

    krag_test::temp_dir_c dir;
};
}

#endif
