// A text of the string table used as a printf format: the checked formatter with the value kinds
// the screens pass. A text whose conversions do not match comes back as its marked key.
#include <string>

#include "CTextFormat.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::quiet();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string name = "Brisvale";
  (void)textformat::format("k", text);
  (void)textformat::format("k", text, 42);
  (void)textformat::format("k", text, -2147483647 - 1);
  (void)textformat::format("k", text, name);
  (void)textformat::format("k", text, 3.5f);
  (void)textformat::format("k", text, 1e300);
  (void)textformat::format("k", text, name, 7);
  (void)textformat::format("k", text, 7, name, 2.5);
  (void)textformat::format("k", text, static_cast<const char*>(nullptr));
  return 0;
}
