// `devmode show`: every field of a device mode file, named.
#include <cstring>
#include <iostream>

#include "database/readers/params.h"
#include "host.h"
#include "spool.h"

namespace host {
namespace {

// Chooses how Value turns a field's bytes into JSON.
enum class Kind { U16, S16, U32, Hex32, WideText, Text, Signature };

// For kPublic the offset counts from the start of the record. For the private tables it counts
// from the start of the private part.
struct Field {
  const char* name;
  size_t offset;
  size_t width;
  Kind kind;
};

// Name, offset and width all come from DEVMODEW itself, so the table follows the struct's layout.
#define PUB(name, kind) Field{#name, offsetof(DEVMODEW, name), sizeof(DEVMODEW::name), kind}
// Rows are printed in this order, because ordered_json keeps insertion order.
const Field kPublic[] = {
    PUB(dmDeviceName, Kind::WideText), PUB(dmSpecVersion, Kind::U16),  PUB(dmDriverVersion, Kind::U16),
    PUB(dmSize, Kind::U16),            PUB(dmDriverExtra, Kind::U16),  PUB(dmFields, Kind::Hex32),
    PUB(dmOrientation, Kind::S16),     PUB(dmPaperSize, Kind::S16),    PUB(dmPaperLength, Kind::S16),
    PUB(dmPaperWidth, Kind::S16),      PUB(dmScale, Kind::S16),        PUB(dmCopies, Kind::S16),
    PUB(dmDefaultSource, Kind::S16),   PUB(dmPrintQuality, Kind::S16), PUB(dmColor, Kind::S16),
    PUB(dmDuplex, Kind::S16),          PUB(dmYResolution, Kind::S16),  PUB(dmTTOption, Kind::S16),
    PUB(dmCollate, Kind::S16),         PUB(dmFormName, Kind::WideText), PUB(dmLogPixels, Kind::U16),
    PUB(dmBitsPerPel, Kind::U32),      PUB(dmPelsWidth, Kind::U32),    PUB(dmPelsHeight, Kind::U32),
    PUB(dmNup, Kind::U32),             PUB(dmDisplayFrequency, Kind::U32), PUB(dmICMMethod, Kind::U32),
    PUB(dmICMIntent, Kind::U32),       PUB(dmMediaType, Kind::U32),    PUB(dmDitherType, Kind::U32),
    PUB(dmReserved1, Kind::U32),       PUB(dmReserved2, Kind::U32),    PUB(dmPanningWidth, Kind::U32),
    PUB(dmPanningHeight, Kind::U32),
};
#undef PUB

// Private fields by their offset from the start of the private part.
#define PRIV(name, kind) \
  Field { #name, offsetof(THDEVMODE, name) - THDM_PUBLIC_SIZE, sizeof(THDEVMODE::name), kind }
// The head and tail tables frame the slots and parameters, which DevmodeShowCommand produces in
// loops between them.
const Field kPrivateHead[] = {
    PRIV(dmPrivSignature, Kind::Signature), PRIV(dmReserved, Kind::Signature), PRIV(dmRotated, Kind::S16),
    PRIV(dmHeaderValue, Kind::S16),         PRIV(dmLanguage, Kind::S16),
};
const Field kPrivateTail[] = {
    PRIV(dmParamCount, Kind::S16),  PRIV(dmSlotCount, Kind::S16),   PRIV(dmSlotSize, Kind::S16),
    PRIV(dmHeaderSize, Kind::S16),  PRIV(dmModelName, Kind::Text),  PRIV(dmLayout, Kind::S16),
    PRIV(dmTrailerSignature, Kind::Signature), PRIV(dmAppMode, Kind::S16), PRIV(dmFormatVersion, Kind::S16),
    PRIV(dmModelValue, Kind::S16),  PRIV(dmProductSignature, Kind::Signature),
};
#undef PRIV

template <typename T>
T Read(const uint8_t* at) {
  T v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

nlohmann::ordered_json Value(const uint8_t* at, const Field& f) {
  switch (f.kind) {
    case Kind::U16:
      return Read<uint16_t>(at);
    case Kind::S16:
      return Read<int16_t>(at);
    case Kind::U32:
      return Read<uint32_t>(at);
    case Kind::Hex32: {
      char text[16];
      std::snprintf(text, sizeof text, "0x%08X", Read<uint32_t>(at));
      return std::string(text);
    }
    case Kind::WideText: {
      // The field holds width/2 UTF-16 units. Narrow stops at the first null or at the field's
      // end, so a name that fills the field without a terminator still converts.
      std::vector<char16_t> wide(f.width / 2);
      std::memcpy(wide.data(), at, f.width);
      return Narrow(wide.data(), wide.size());
    }
    case Kind::Text:
      // 8-bit text is in the platform's code page, as the module wrote it
      return AnsiToUtf8(std::string(reinterpret_cast<const char*>(at), strnlen(reinterpret_cast<const char*>(at), f.width)));
    case Kind::Signature: {
      std::string text;
      for (size_t i = 0; i < f.width; ++i) {
        const char c = static_cast<char>(at[i]);
        // Printable ASCII is kept and every other byte is written as \xNN. For example the bytes
        // 'A', 'B', 0x01 give "AB\x01".
        if (c >= 0x20 && c < 0x7F) {
          text += c;
        } else {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", at[i]);
          text += hex;
        }
      }
      return text;
    }
  }
  // Reached only for a Kind outside the switch, and yields JSON null.
  return nullptr;
}

// Strings print without JSON quotes, and numbers print through dump.
std::string Text(const nlohmann::ordered_json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

}  // namespace

// ReadDevModeFile guarantees the file is exactly dmSize + dmDriverExtra bytes, padded to at least
// sizeof(DEVMODEW), so the header fields read below lie in the buffer. The module is opened for
// the parameter names in its diagnostic table.
int DevmodeShowCommand(const std::string& modulePath, const std::string& file, bool json) {
  std::vector<uint8_t> bytes;
  std::string error;
  DriverModule module;
  if (!ReadDevModeFile(file, bytes, error) || !OpenModuleDatabase(module, modulePath, error))
    return Fail(error);
  const auto dm = reinterpret_cast<const DEVMODEW*>(bytes.data());
  const size_t publicSize = dm->dmSize;
  nlohmann::ordered_json pub = nlohmann::ordered_json::object();
  // Fields that end beyond dmSize are left out, so a smaller public part shows only the fields it
  // holds.
  for (const Field& f : kPublic)
    if (f.offset + f.width <= publicSize) pub[f.name] = Value(bytes.data() + f.offset, f);

  // The private part is shown field by field when it has this driver's size; its layout follows
  // the public part of whatever size that is.
  nlohmann::ordered_json priv = nlohmann::ordered_json::object();
  // The private part begins where this record's public part ends, not at THDM_PUBLIC_SIZE.
  const uint8_t* privateAt = bytes.data() + publicSize;
  // The size must match exactly. Because the file length is dmSize + dmDriverExtra, that keeps
  // every private field inside the bytes.
  if (dm->dmDriverExtra == THDM_PRIVATE_SIZE) {
    for (const Field& f : kPrivateHead) priv[f.name] = Value(privateAt + f.offset, f);
    const size_t slots = offsetof(THDEVMODE, dmSlotFiles) - THDM_PUBLIC_SIZE;
    for (int i = 0; i < THDM_SLOT_COUNT; ++i) {
      // Slot i starts i slot sizes past the first slot, for example slot 2 at slots + 2 *
      // THDM_SLOT_SIZE.
      const Field slot{"", slots + static_cast<size_t>(i) * THDM_SLOT_SIZE, THDM_SLOT_SIZE, Kind::Text};
      priv["Slot" + std::to_string(i)] = Value(privateAt + slot.offset, slot);
    }
    const size_t params = offsetof(THDEVMODE, dmParams) - THDM_PUBLIC_SIZE;
    for (LONG id = THDM_PARAM_FIRST; id < THDM_PARAM_FIRST + THDM_PARAM_COUNT; ++id) {
      const Field param{"", params + 4 * static_cast<size_t>(id - THDM_PARAM_FIRST), 4, Kind::U32};
      // Each parameter is a signed 32-bit value keyed by its name from the module's table. Only
      // the Field's offset is used here, not its U32 kind.
      priv[module.diagnostics->ParamName(id)] = Read<int32_t>(privateAt + param.offset);
    }
    for (const Field& f : kPrivateTail) priv[f.name] = Value(privateAt + f.offset, f);
  } else if (dm->dmDriverExtra > 0) {
    // A private part of any other size is shown only by its length.
    priv["bytes"] = dm->dmDriverExtra;  // not this driver's private part
  }

  // JSON mode prints one line holding a "public" and a "private" object.
  if (json) {
    nlohmann::ordered_json out;
    out["public"] = pub;
    out["private"] = priv;
    std::cout << out.dump() << "\n";
    return 0;
  }
  for (const auto& [name, value] : pub.items()) std::cout << name << ": " << Text(value) << "\n";
  for (const auto& [name, value] : priv.items()) std::cout << name << ": " << Text(value) << "\n";
  return 0;
}

}  // namespace host
