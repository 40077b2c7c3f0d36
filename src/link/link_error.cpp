/*
 * Maps each link error kind to its stable name and its user text through one table, found by a
 * linear search.
 */
#include "link_error.h"

#include <stdexcept>

#include "link_texts.h"

namespace dl {
namespace {

// What follows the text: nothing, "(0)", or the failure's number in brackets.
enum class Suffix { kNone, kZero, kDetail };

struct KindEntry {
  LinkErrorKind kind;
  const char* name;
  const char* text;
  Suffix suffix;
};

// Every kind once, with its name and its text.
constexpr KindEntry kKinds[] = {
    {LinkErrorKind::kNoReply, "noReply", kNoLink, Suffix::kNone},
    {LinkErrorKind::kByteGap, "byteGap", kByteGap, Suffix::kNone},
    {LinkErrorKind::kBadChecksum, "badChecksum", kExchangeError, Suffix::kZero},
    {LinkErrorKind::kZeroHeader, "zeroHeader", kExchangeError, Suffix::kDetail},
    {LinkErrorKind::kBusy, "busy", kBusy, Suffix::kNone},
    {LinkErrorKind::kWriteFailed, "writeFailed", kNoLink, Suffix::kNone},
    {LinkErrorKind::kShortReply, "shortReply", kExchangeError, Suffix::kDetail},
    {LinkErrorKind::kProgramFailed, "programFailed", "", Suffix::kNone},
};

const KindEntry& EntryOf(LinkErrorKind kind) {
  for (const KindEntry& entry : kKinds) {
    if (entry.kind == kind) return entry;
  }
  // Reached only for a kind added to the enum without a table entry, a mistake of the code rather
  // than a link failure.
  throw std::logic_error("a link error kind without an entry");
}

}  // namespace

std::string LinkErrorText(LinkErrorKind kind, int detail) {
  const KindEntry& entry = EntryOf(kind);
  // E.g. kZeroHeader with detail 4 gives the exchange-error text followed by "(4)"; kBadChecksum
  // always adds "(0)", whatever detail is.
  switch (entry.suffix) {
    case Suffix::kNone:
      return entry.text;
    case Suffix::kZero:
      return std::string(entry.text) + "(0)";
    case Suffix::kDetail:
      break;
  }
  // Only kDetail kinds reach this line.
  return std::string(entry.text) + "(" + std::to_string(detail) + ")";
}

const char* LinkErrorName(LinkErrorKind kind) {
  return EntryOf(kind).name;
}

}  // namespace dl
