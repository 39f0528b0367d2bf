/*
 * Converts text between UTF-8 and the character set of a connection with two iconv descriptors,
 * one for each direction. Both are opened together when the connection's set needs conversion and
 * closed with the object. Text from the database is read leniently, with "?" for undefined bytes,
 * while text going to the database must convert in full or the call throws.
 */
#include "platform/db/Charset.h"

#include <cerrno>

#include "platform/db/Error.h"
#include "platform/db/Param.h"

namespace db {

namespace {

// Firebird's name of a character set as iconv knows it.
std::string IconvName(const std::string& fb) {
  const std::string up = UpperName(fb);
  // WIN1251 becomes CP1251 and ISO8859_1 becomes ISO-8859-1.
  if (up.rfind("WIN", 0) == 0) return "CP" + up.substr(3);
  if (up.rfind("DOS", 0) == 0) return "CP" + up.substr(3);
  if (up.rfind("ISO8859_", 0) == 0) return "ISO-8859-" + up.substr(8);
  if (up == "KOI8R") return "KOI8-R";
  if (up == "KOI8U") return "KOI8-U";
  return up;
}

}  // namespace

std::unique_ptr<Charset> Charset::ForConnection(const std::string& lcCtype) {
  const std::string up = UpperName(lcCtype);
  if (up.empty() || up == "UTF8" || up == "UNICODE_FSS" || up == "NONE" || up == "OCTETS") return nullptr;
  const std::string name = IconvName(up);
  iconv_t to = iconv_open("UTF-8", name.c_str());
  iconv_t from = iconv_open(name.c_str(), "UTF-8");
  if (to == reinterpret_cast<iconv_t>(-1) || from == reinterpret_cast<iconv_t>(-1)) {
    // One direction may have opened although the other failed, so it is closed before the throw.
    if (to != reinterpret_cast<iconv_t>(-1)) iconv_close(to);
    if (from != reinterpret_cast<iconv_t>(-1)) iconv_close(from);
    throw Error("Character set " + lcCtype + " cannot be converted to UTF-8");
  }
  return std::unique_ptr<Charset>(new Charset(to, from, lcCtype));
}

Charset::Charset(iconv_t toUtf8, iconv_t fromUtf8, std::string name)
    : toUtf8_(toUtf8), fromUtf8_(fromUtf8), name_(std::move(name)) {}

Charset::~Charset() {
  iconv_close(toUtf8_);
  iconv_close(fromUtf8_);
}

std::string Charset::ToUtf8(std::string_view text) const { return Convert(toUtf8_, text, false); }

std::string Charset::FromUtf8(std::string_view text) const { return Convert(fromUtf8_, text, true); }

std::string Charset::Convert(iconv_t cd, std::string_view text, bool strict) const {
  std::string out;
  // A UTF-8 character takes at most four bytes: 10 bytes of input get 44 bytes of room.
  out.resize(text.size() * 4 + 4);
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* dst = out.data();
  std::size_t outLeft = out.size();
  // The descriptor serves many calls, so its shift state is reset before each text.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &dst, &outLeft) != static_cast<std::size_t>(-1)) break;
    if (errno != EILSEQ && errno != EINVAL) throw Error("Text conversion failed for " + name_);
    if (strict) throw Error("Text has a character that " + name_ + " cannot hold");
    // A byte that the database's set does not define: keep going with "?".
    ++in;
    --inLeft;
    if (outLeft == 0) break;
    *dst++ = '?';
    --outLeft;
  }
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace db
