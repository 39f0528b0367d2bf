#include "platform/db/Statement.h"

#include <chrono>
#include <cstring>
#include <limits>

namespace db {

namespace {

using Firebird::IMessageMetadata;
using Int = Decimal::Int;

constexpr std::intptr_t isc_arith_except_code = 335544321;
constexpr std::intptr_t isc_string_truncation_code = 335544914;
constexpr int kMjdOf1970 = 40587;  // Firebird dates count days from 1858-11-17

unsigned BytesPerChar(unsigned charSet) {
  switch (charSet) {
    case 3:
      return 3;  // UNICODE_FSS
    case 4:
      return 4;  // UTF8
    default:
      return 1;
  }
}

FieldType TypeOf(const Column& c, bool bigIntAsDecimal) {
  switch (c.sqlType) {
    case SQL_SHORT:
      return c.fbScale < 0 ? FieldType::Decimal : FieldType::SmallInt;
    case SQL_LONG:
      return c.fbScale < 0 ? FieldType::Decimal : FieldType::Integer;
    case SQL_INT64:
      return (c.fbScale < 0 || bigIntAsDecimal) ? FieldType::Decimal : FieldType::BigInt;
    case SQL_FLOAT:
      return FieldType::Float;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return FieldType::Double;
    case SQL_TEXT:
    case SQL_VARYING:
      return FieldType::String;
    case SQL_TYPE_DATE:
      return FieldType::Date;
    case SQL_TYPE_TIME:
      return FieldType::Time;
    case SQL_TIMESTAMP:
      return FieldType::DateTime;
    case SQL_BOOLEAN:
      return FieldType::Boolean;
    case SQL_BLOB:
      return c.subType == 1 ? FieldType::Memo : FieldType::Blob;
    default:
      return FieldType::Unknown;
  }
}

std::vector<Column> Describe(IMessageMetadata* meta, bool bigIntAsDecimal) {
  fb::Status st;
  std::vector<Column> cols(meta->getCount(&st));
  for (unsigned i = 0; i < cols.size(); ++i) {
    Column& c = cols[i];
    c.sqlType = meta->getType(&st, i) & ~1u;
    c.fbScale = meta->getScale(&st, i);
    c.length = meta->getLength(&st, i);
    c.subType = static_cast<unsigned>(meta->getSubType(&st, i));
    c.charSet = meta->getCharSet(&st, i);
    c.offset = meta->getOffset(&st, i);
    c.nullOffset = meta->getNullOffset(&st, i);
    const char* alias = meta->getAlias(&st, i);
    c.info.name = (alias && *alias) ? alias : meta->getField(&st, i);
    c.info.relation = meta->getRelation(&st, i);
    c.info.type = TypeOf(c, bigIntAsDecimal);
    c.info.scale = c.fbScale < 0 ? -c.fbScale : 0;
    if (c.sqlType == SQL_SHORT || c.sqlType == SQL_LONG || c.sqlType == SQL_INT64)
      c.info.storageBytes = static_cast<int>(c.length);
    if (c.info.type == FieldType::String) c.info.size = static_cast<int>(c.length / BytesPerChar(c.charSet));
  }
  return cols;
}

DateTime FromIscDate(ISC_DATE d) {
  using namespace std::chrono;
  const year_month_day ymd{sys_days{days{d - kMjdOf1970}}};
  return DateTime{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                  static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

ISC_DATE ToIscDate(const DateTime& d) {
  using namespace std::chrono;
  const sys_days sd{year{d.year} / month{static_cast<unsigned>(d.month)} / day{static_cast<unsigned>(d.day)}};
  return static_cast<ISC_DATE>(sd.time_since_epoch().count() + kMjdOf1970);
}

void SetTime(DateTime& d, ISC_TIME t) {  // t in 1/10000 s
  d.hour = static_cast<int>(t / 36000000);
  d.minute = static_cast<int>(t / 600000 % 60);
  d.second = static_cast<int>(t / 10000 % 60);
  d.millisecond = static_cast<int>(t % 10000 / 10);
}

ISC_TIME ToIscTime(const DateTime& d) {
  return static_cast<ISC_TIME>(((d.hour * 60 + d.minute) * 60 + d.second) * 10000 + d.millisecond * 10);
}

template <typename T>
T Load(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
void Store(unsigned char* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

Variant ScaledInt(Int units, const Column& c) {
  if (c.info.type == FieldType::Decimal) return Decimal::FromUnits(units, c.info.scale);
  return static_cast<std::int64_t>(units);
}

std::string RightTrimmed(const char* p, std::size_t n) {
  while (n > 0 && p[n - 1] == ' ') --n;
  return std::string(p, n);
}

template <typename T>
void StoreScaled(unsigned char* p, const Column& c, const Variant& v, const std::string& name) {
  Int units;
  if (c.fbScale == 0 && std::holds_alternative<std::int64_t>(v)) {
    units = std::get<std::int64_t>(v);
  } else {
    units = AsDbError([&] { return ToDecimal(v).Round(-c.fbScale).Units(); });
  }
  if (units < std::numeric_limits<T>::min() || units > std::numeric_limits<T>::max())
    throw Error("Value out of range for parameter " + name, {isc_arith_except_code});
  Store<T>(p, static_cast<T>(units));
}

}  // namespace

std::string ReadBlob(Firebird::IAttachment* att, Firebird::ITransaction* tr, const ISC_QUAD& id) {
  fb::Status st;
  ISC_QUAD blobId = id;
  fb::Ref<Firebird::IBlob> blob(att->openBlob(&st, tr, &blobId, 0, nullptr));
  std::string content;
  char buf[32768];
  for (;;) {
    unsigned got = 0;
    const int r = blob->getSegment(&st, sizeof buf, buf, &got);
    if (r != Firebird::IStatus::RESULT_OK && r != Firebird::IStatus::RESULT_SEGMENT) break;
    content.append(buf, got);
  }
  blob->close(&st);
  blob.release();  // close released it
  return content;
}

Statement::Statement(Firebird::IAttachment* att, Firebird::ITransaction* tr, std::string sql,
                     std::vector<std::string> paramNames, bool bigIntAsDecimal, const Charset* charset)
    : att_(att), charset_(charset), sql_(std::move(sql)), paramNames_(std::move(paramNames)) {
  fb::Status st;
  stmt_.reset(att->prepare(&st, tr, 0, sql_.c_str(), 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA));
  const unsigned type = stmt_->getType(&st);
  isCursor_ = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
  inMeta_.reset(stmt_->getInputMetadata(&st));
  outMeta_.reset(stmt_->getOutputMetadata(&st));
  params_ = Describe(inMeta_.get(), false);
  columns_ = Describe(outMeta_.get(), bigIntAsDecimal);
  if (params_.size() != paramNames_.size())
    throw Error("Statement has " + std::to_string(params_.size()) + " parameters, " +
                std::to_string(paramNames_.size()) + " named: " + sql_);
  inBuf_.assign(inMeta_->getMessageLength(&st), 0);
  outLength_ = outMeta_->getMessageLength(&st);
  for (const Column& c : columns_) hasBlobs_ = hasBlobs_ || c.sqlType == SQL_BLOB;
}

// Text columns (not OCTETS) and text blobs carry the connection's character set.
std::string Statement::ToText(const Column& c, std::string raw) const {
  const bool text = (c.sqlType == SQL_BLOB) ? c.subType == 1 : c.charSet != 1;
  return (charset_ && text) ? charset_->ToUtf8(raw) : raw;
}

std::string Statement::FromText(const Column& c, std::string text) const {
  const bool isText = (c.sqlType == SQL_BLOB) ? c.subType == 1 : c.charSet != 1;
  return (charset_ && isText) ? charset_->FromUtf8(text) : text;
}

void Statement::Encode(Firebird::ITransaction* tr, const std::vector<Variant>& values) {
  for (std::size_t i = 0; i < params_.size(); ++i) {
    const Column& c = params_[i];
    const Variant& v = values.at(i);
    unsigned char* p = inBuf_.data() + c.offset;
    const bool null = IsNull(v);
    Store<short>(inBuf_.data() + c.nullOffset, null ? -1 : 0);
    if (null) continue;
    const std::string& name = paramNames_[i];
    switch (c.sqlType) {
      case SQL_SHORT:
        StoreScaled<std::int16_t>(p, c, v, name);
        break;
      case SQL_LONG:
        StoreScaled<std::int32_t>(p, c, v, name);
        break;
      case SQL_INT64:
        StoreScaled<std::int64_t>(p, c, v, name);
        break;
      case SQL_FLOAT:
        Store<float>(p, static_cast<float>(ToDouble(v)));
        break;
      case SQL_DOUBLE:
      case SQL_D_FLOAT:
        Store<double>(p, ToDouble(v));
        break;
      case SQL_BOOLEAN:
        Store<FB_BOOLEAN>(p, ToBoolean(v) ? FB_TRUE : FB_FALSE);
        break;
      case SQL_TYPE_DATE:
        Store<ISC_DATE>(p, ToIscDate(ToDateTime(v)));
        break;
      case SQL_TYPE_TIME:
        Store<ISC_TIME>(p, ToIscTime(ToDateTime(v)));
        break;
      case SQL_TIMESTAMP: {
        const DateTime d = ToDateTime(v);
        Store<ISC_TIMESTAMP>(p, ISC_TIMESTAMP{ToIscDate(d), ToIscTime(d)});
        break;
      }
      case SQL_TEXT:
      case SQL_VARYING: {
        const std::string s = FromText(c, ToString(v));
        if (s.size() > c.length)
          throw Error("Text too long for parameter " + name + " (" + std::to_string(c.length) + " bytes)",
                      {isc_arith_except_code, isc_string_truncation_code});
        if (c.sqlType == SQL_VARYING) {
          Store<std::uint16_t>(p, static_cast<std::uint16_t>(s.size()));
          std::memcpy(p + 2, s.data(), s.size());
        } else {
          std::memset(p, ' ', c.length);
          std::memcpy(p, s.data(), s.size());
        }
        break;
      }
      case SQL_BLOB: {
        const std::string s = FromText(c, ToString(v));
        fb::Status st;
        ISC_QUAD id{};
        fb::Ref<Firebird::IBlob> blob(att_->createBlob(&st, tr, &id, 0, nullptr));
        for (std::size_t at = 0; at < s.size(); at += 32768) {
          const auto n = std::min<std::size_t>(32768, s.size() - at);
          blob->putSegment(&st, static_cast<unsigned>(n), s.data() + at);
        }
        blob->close(&st);
        blob.release();
        Store<ISC_QUAD>(p, id);
        break;
      }
      case SQL_NULL:
        break;  // only the null flag matters
      default:
        throw Error("Unsupported parameter type for " + name);
    }
  }
}

Variant Statement::Decode(std::size_t i, const unsigned char* msg, Firebird::ITransaction* tr) const {
  const Column& c = columns_[i];
  if (Load<short>(msg + c.nullOffset) != 0) return {};
  const unsigned char* p = msg + c.offset;
  switch (c.sqlType) {
    case SQL_SHORT:
      return ScaledInt(Load<std::int16_t>(p), c);
    case SQL_LONG:
      return ScaledInt(Load<std::int32_t>(p), c);
    case SQL_INT64:
      return ScaledInt(Load<std::int64_t>(p), c);
    case SQL_FLOAT:
      return static_cast<double>(Load<float>(p));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return Load<double>(p);
    case SQL_BOOLEAN:
      return Load<FB_BOOLEAN>(p) != FB_FALSE;
    case SQL_TYPE_DATE:
      return FromIscDate(Load<ISC_DATE>(p));
    case SQL_TYPE_TIME: {
      DateTime d;
      SetTime(d, Load<ISC_TIME>(p));
      return d;
    }
    case SQL_TIMESTAMP: {
      const auto ts = Load<ISC_TIMESTAMP>(p);
      DateTime d = FromIscDate(ts.timestamp_date);
      SetTime(d, ts.timestamp_time);
      return d;
    }
    case SQL_VARYING:
      return ToText(c, std::string(reinterpret_cast<const char*>(p) + 2, Load<std::uint16_t>(p)));
    case SQL_TEXT:
      if (c.charSet == 1) return std::string(reinterpret_cast<const char*>(p), c.length);  // OCTETS
      return ToText(c, RightTrimmed(reinterpret_cast<const char*>(p), c.length));
    case SQL_BLOB:
      return ToText(c, ReadBlob(att_, tr, Load<ISC_QUAD>(p)));
    default:
      return {};
  }
}

void Statement::Execute(Firebird::ITransaction* tr, const std::vector<Variant>& values,
                        std::vector<unsigned char>* out) {
  Encode(tr, values);
  fb::Status st;
  const bool withOut = out && !columns_.empty();
  if (withOut) out->assign(outLength_, 0);
  stmt_->execute(&st, tr, inMeta_.get(), inBuf_.data(), withOut ? outMeta_.get() : nullptr,
                 withOut ? out->data() : nullptr);
}

Statement::Cursor Statement::Open(Firebird::ITransaction* tr, const std::vector<Variant>& values) {
  Encode(tr, values);
  fb::Status st;
  Cursor c;
  c.rs_.reset(stmt_->openCursor(&st, tr, inMeta_.get(), inBuf_.data(), outMeta_.get(), 0));
  return c;
}

bool Statement::Cursor::Next(unsigned char* msg) {
  fb::Status st;
  return rs_->fetchNext(&st, msg) == Firebird::IStatus::RESULT_OK;
}

void Statement::Cursor::Close() {
  if (!rs_) return;
  fb::Status st;
  rs_->close(&st);
  rs_.release();  // close released it
}

std::int64_t Statement::AffectedRecords() {
  fb::Status st;
  return static_cast<std::int64_t>(stmt_->getAffectedRecords(&st));
}

}  // namespace db
