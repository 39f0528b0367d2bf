/*
 * Checks the run-time helpers: paths beside the program, the INI reader, whole-number parsing,
 * date conversion and the log writer. Tests that need files of their own put them in a TempDir,
 * while two tests work on the program's real log. One of those measures what was added to it, the
 * other deletes it before and after. The log format test also sets the process-wide date and time
 * formats, whereas the formatting test passes settings of its own.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Log.h"
#include "platform/rtl/Paths.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the CR of each line end, which the log tests check. A file that cannot be
// opened reads as empty text, so a log that does not exist yet has size 0.
std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A scratch folder that lives as long as the object. The process id in its name keeps parallel
// test programs apart, but two objects in one process would share the folder and the first
// destroyed would delete it for both, so keep one alive at a time.
struct TempDir {
  fs::path path = fs::temp_directory_path() / ("rtl-" + std::to_string(::getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
  std::string File(const std::string& name, const std::string& content) const {
    // The stream is a temporary: it closes at the end of this statement, so the content is written
    // out before the path is returned. An existing file of that name is replaced.
    std::ofstream(path / name, std::ios::binary) << content;
    return (path / name).string();
  }
};

}  // namespace

TEST(Paths, CompanionFilesSitBesideTheProgram) {
  const std::string dir = rtl::AppDir();
  ASSERT_FALSE(dir.empty());
  // The closing slash is part of the result, so file names can be appended directly.
  EXPECT_EQ(dir.back(), '/');
  EXPECT_EQ(rtl::FrameworkDir(""), dir + "cgi/");
  EXPECT_EQ(rtl::FrameworkDir("touch"), dir + "cgi/1579_touch/");
  // The INI and log names follow the name of the running program, so this test passes only while
  // the executable is called test_rtl.
  EXPECT_EQ(rtl::IniFileName(), dir + "test_rtl.ini");
  EXPECT_EQ(rtl::LogFileName(), dir + "test_rtl.log");
}

TEST(Paths, ReplaceExtensionLooksAtTheFileNameOnly) {
  // The dot in "/srv/pos.v2/" belongs to a folder and must not be cut there; of "qx.tablet.bin"
  // only the last extension is replaced.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/srv/pos/qx_tablet", "/srv/pos/qx_tablet.ini"},
      {"/srv/pos/qx_tablet.exe", "/srv/pos/qx_tablet.ini"},
      {"/srv/pos.v2/qx_tablet", "/srv/pos.v2/qx_tablet.ini"},
      {"/srv/pos/qx.tablet.bin", "/srv/pos/qx.tablet.ini"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(rtl::ReplaceExtension(path, ".ini"), expected) << path;
}

TEST(IniFile, SectionsAndKeysIgnoreCaseAndValuesAreTrimmed) {
  TempDir dir;
  const auto file = dir.File("a.ini",
                             "garbage line without equals\n"
                             "[pos setting]\n"
                             "  PORT =  9000  \n"
                             "Port=1234\n"
                             "Name = kassa 1\n"
                             "Timeout=12x\n"
                             "[Other]\n"
                             "SessionTimeout=5\n");
  rtl::IniFile ini(file);
  EXPECT_EQ(ini.ReadInteger("POS Setting", "Port", 8077), 9000);  // the first occurrence wins
  EXPECT_EQ(ini.ReadString("POS SETTING", "name", ""), "kassa 1");
  // "12x" is not read as 12: a value that is no whole number counts as absent and gives the
  // default.
  EXPECT_EQ(ini.ReadInteger("POS Setting", "Timeout", 600000), 600000);
  // The key exists, but under [Other]; a lookup does not go beyond its own section.
  EXPECT_EQ(ini.ReadInteger("POS Setting", "SessionTimeout", 600000), 600000);
  EXPECT_EQ(ini.ReadString("Missing", "Key", "Empty"), "Empty");
}

// Lines as a Windows INI reader takes them; every line such a reader would
// not use is reported with its number.
TEST(IniFile, ReadsLinesAsTheWindowsReaderDoesAndReportsTheRest) {
  const std::string longValue(600, 'x');
  struct Case {
    const char* what;
    std::string text, section, key, expected;
    std::vector<std::string> reported;  // line numbers that are reported
  };
  const Case cases[] = {
      {"an indented key after another key", "[s]\nA=1\n    B=2\n", "s", "B", "2", {}},
      {"a tab-indented key", "[s]\nA=1\n\tB = 3 \n", "s", "B", "3", {}},
      {"a long value is kept whole", "[s]\nColors=" + longValue + "\n", "s", "Colors", longValue, {}},
      {"text after \" ;\" belongs to the value", "[s]\nPrinter=Kitchen ; bar\n", "s", "Printer", "Kitchen ; bar", {}},
      {"a comment line", "[s]\n; Printer=none\nPrinter=bar\n", "s", "Printer", "bar", {}},
      {"an indented comment line", "[s]\n   ;Printer=none\n", "s", "Printer", "default", {}},
      {"quotes around a value", "[s]\nName=\" kassa 1 \"\n", "s", "Name", " kassa 1 ", {}},
      {"unmatched quotes stay", "[s]\nName=\"kassa\n", "s", "Name", "\"kassa", {}},
      {"an equals sign in the value", "[s]\nDb=host:/a=b.fdb\n", "s", "Db", "host:/a=b.fdb", {}},
      {"CR LF line ends and a byte order mark", "\xEF\xBB\xBF[s]\r\nA=1\r\n", "s", "A", "1", {}},
      {"blanks inside the section brackets", "[ Database Setting ]\nA=1\n", "database setting", "A", "1", {}},
      {"a line without =", "[s]\ngarbage\nA=1\n", "s", "A", "1", {"2"}},
      {"a key before any section", "A=1\n[s]\n", "s", "A", "default", {"1"}},
      {"a broken section header keeps the section", "[s]\n[t\nA=1\n", "s", "A", "1", {"2"}},
      {"a repeated key: the first counts", "[s]\nA=1\nA=2\n", "s", "A", "1", {"3"}},
      {"a repeated section adds nothing", "[s]\nA=1\n[S]\nB=2\n", "s", "B", "default", {"3"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::vector<std::string> reported;
    // Each case overwrites the same file, and the handler collects the messages about its lines.
    const rtl::IniFile ini(dir.File("case.ini", c.text), [&](const std::string& line) {
      std::smatch m;
      // Only the line number is kept for comparison. A message without one is stored whole, so
      // that it fails the comparison and shows up in the output.
      reported.push_back(std::regex_search(line, m, std::regex(" line ([0-9]+) ")) ? m[1].str() : line);
    });
    EXPECT_EQ(ini.ReadString(c.section, c.key, "default"), c.expected) << c.what;
    EXPECT_EQ(reported, c.reported) << c.what;
  }
}

TEST(IniFile, LinesNotUnderstoodGoToTheProgramLog) {
  TempDir dir;
  const std::string file = dir.File("log.ini", "[s]\nnot a setting\n");
  // The log may already hold lines from other tests, so only what comes after this size is
  // examined.
  const std::size_t before = ReadAll(rtl::LogFileName()).size();
  rtl::IniFile ini(file);
  const std::string added = ReadAll(rtl::LogFileName()).substr(before);
  EXPECT_NE(added.find(file + " line 2 ignored (no \"=\"): not a setting"), std::string::npos) << added;
}

TEST(IniFile, MissingFileGivesDefaults) {
  // A missing file is no error: construction succeeds and every lookup here returns the default
  // passed in.
  rtl::IniFile ini("/nonexistent/dir/qx_tablet.ini");
  EXPECT_EQ(ini.ReadInteger("POS Setting", "Port", 8077), 8077);
  EXPECT_TRUE(ini.ReadBool("POS Setting", "ShowDialog", true));
}

TEST(IniFile, TruthValuesAreWholeNumbers) {
  TempDir dir;
  rtl::IniFile ini(dir.File("b.ini", "[s]\nzero=0\nminus=-1\nyes=yes\nseven=7\n"));
  EXPECT_FALSE(ini.ReadBool("s", "zero", true));
  EXPECT_TRUE(ini.ReadBool("s", "minus", false));
  // Asking for "yes" with both defaults shows that it is ignored rather than taken as true or as
  // false.
  EXPECT_TRUE(ini.ReadBool("s", "yes", true));
  EXPECT_FALSE(ini.ReadBool("s", "yes", false));
  EXPECT_TRUE(ini.ReadBool("s", "seven", false));
}

TEST(ParseWholeNumber, AcceptsOnlyDecimalWholeNumbers) {
  // 99999999999 does not fit an int and is refused rather than wrapped. The blank in " 1" is
  // refused too, though ParseWholeNumberList accepts blanks around its items.
  const std::vector<std::pair<std::string, std::optional<int>>> cases = {
      {"0", 0},
      {"9000", 9000},
      {"-1", -1},
      {"+5", 5},
      {"", std::nullopt},
      {"12x", std::nullopt},
      {"1.5", std::nullopt},
      {"0x10", std::nullopt},
      {" 1", std::nullopt},
      {"+-1", std::nullopt},
      {"99999999999", std::nullopt},
      {"letters", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(rtl::ParseWholeNumber(text), expected) << text;
}

TEST(FormatDateTime, SpecifiersAndSeparators) {
  rtl::FormatSettings formats;
  formats.DateSeparator = '/';
  formats.TimeSeparator = ':';
  // Month 3 and minute 31 differ, so a pattern that takes one for the other shows. "mm" gives
  // minutes after an hour and the month otherwise, while "nn" gives minutes.
  const rtl::DateTime moment{2026, 3, 5, 20, 31, 7, 42};
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"dd/MM/yyyy", "05/03/2026"},
      {"HH:mm:ss", "20:31:07"},
      {"hh:nn:ss", "20:31:07"},
      {"MM:mm:ss", "03:03:07"},  // without an hour before it "mm" is the month
      {"dd.mm.yyyy HH:mm", "05.03.2026 20:31"},
      {"d/m/yy", "5/3/26"},
      {"yyyy-mm-dd 'at' hh:nn", "2026-03-05 at 20:31"},
  };
  for (const auto& [format, expected] : cases)
    EXPECT_EQ(rtl::FormatDateTime(format, moment, formats), expected) << format;

  // A slash in the pattern stands for the configured separator, so the same pattern now prints
  // dots.
  formats.DateSeparator = '.';
  EXPECT_EQ(rtl::FormatDateTime("dd/MM/yyyy", moment, formats), "05.03.2026");
}

// Serial days: whole days since 1899-12-30, the time of day as the fraction.
TEST(DateTime, SerialDaysAndBack) {
  // The serial is one continuous scale: 06:00 on the day before the zero date is -1 + 0.25 =
  // -0.75.
  const struct {
    rtl::DateTime moment;
    double serial;
  } cases[] = {
      {{1899, 12, 30}, 0},        {{1970, 1, 1}, 25569}, {{2026, 12, 17, 12}, 46373.5}, {{2026, 12, 17, 18}, 46373.75},
      {{1899, 12, 29, 6}, -0.75},  // before the zero date the fraction still counts from midnight
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(c.moment.Serial(), c.serial) << c.serial;
    EXPECT_EQ(rtl::DateTime::FromSerial(c.serial), c.moment) << c.serial;
  }
  // Near 46373 a double resolves well under a microsecond, so the 250 milliseconds survive the
  // round trip.
  const rtl::DateTime moment{2026, 12, 17, 14, 5, 9, 250};
  EXPECT_EQ(rtl::DateTime::FromSerial(moment.Serial()), moment);
  // This is about 9 microseconds before midnight. Rounding to milliseconds reaches 24:00, which
  // has to carry into the date.
  EXPECT_EQ(rtl::DateTime::FromSerial(46373.9999999999), (rtl::DateTime{2026, 12, 18}))
      << "a time that rounds to midnight is the next day";
}

TEST(Log, WriteLogAppendsDateTabTimeTabTextWithCrLf) {
  const std::string file = rtl::LogFileName();
  // Starting without a log makes the count of three lines below exact.
  std::remove(file.c_str());
  // These two formats fix the width of the line prefix, on which the pattern and the offset below
  // depend.
  rtl::ProcessFormatSettings().ShortDateFormat = "dd/MM/yyyy";
  rtl::ProcessFormatSettings().LongTimeFormat = "HH:mm:ss";
  rtl::WriteLog("Database Open");
  rtl::WriteLog("");
  rtl::WriteLog("with\ttab");
  const std::regex line(R"(\d\d/\d\d/\d{4}\t\d\d:\d\d:\d\d\t)");
  const std::string text = ReadAll(file);
  std::vector<std::string> lines;
  // Splits at CR LF pairs only, so a line ended by a bare LF would not be counted.
  for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  ASSERT_EQ(lines.size(), 3u);
  const std::vector<std::string> messages = {"Database Open", "", "with\ttab"};
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(std::regex_search(lines[i], line)) << lines[i];
    // The prefix is 10 characters of date, a tab, 8 of time and a tab, 20 in all. What follows
    // must be the message untouched, including its own tab.
    EXPECT_EQ(lines[i].substr(20), messages[i]);
  }
  std::remove(file.c_str());
}

TEST(Log, ConcurrentWritersGiveWholeLines) {
  TempDir dir;
  const std::string file = (dir.path / "x.log").string();
  const std::string longText(3000, 'x');
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&, t] {
      // The thread number is a single digit, so all lines have the same length and a mixed or torn
      // one is noticed.
      for (int i = 0; i < 200; ++i) rtl::AppendLogLine(file, std::to_string(t) + longText);
    });
  for (auto& writer : writers) writer.join();
  std::ifstream in(file, std::ios::binary);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    ++count;
    // getline removes the LF but leaves the CR: one digit, 3000 letters and the CR make 3002.
    ASSERT_EQ(line.size(), longText.size() + 2) << "line " << count;
    ASSERT_EQ(line.back(), '\r');
  }
  EXPECT_EQ(count, 800);
}

TEST(Log, UnwritableFileLosesTheLineOnly) {
  // The folder is not created on demand; the failure comes back as false, not as an exception.
  EXPECT_FALSE(rtl::AppendLogLine("/nonexistent-folder/x.log", "lost"));
  // The lock is free again: another writer gets through.
  TempDir dir;
  EXPECT_TRUE(rtl::AppendLogLine((dir.path / "ok.log").string(), "kept"));
}

TEST(ParseWholeNumberList, AcceptsOnlyCommaSeparatedWholeNumbers) {
  // An accepted list comes back normalised, without blanks or plus signs. Blank text is a valid
  // empty list, but an empty item, as in "1," or "1,,2", refuses the whole text; no valid
  // beginning is kept.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"1,2,3", "1,2,3"},
      {" 1 , 2 ,3 ", "1,2,3"},
      {"7", "7"},
      {"-1,+4", "-1,4"},
      {"", ""},
      {"   ", ""},
      {"1,,2", std::nullopt},
      {"1,", std::nullopt},
      {"1;2", std::nullopt},
      {"1.5", std::nullopt},
      {"1) or (1=1", std::nullopt},
      {"1,2) union select idpassword from userprivilage --", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(rtl::ParseWholeNumberList(text), expected) << text;
}
