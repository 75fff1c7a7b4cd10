// Proves the toolchain end to end: the game's dependencies link and work in one test executable.
#include <curl/curl.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <gtest/gtest.h>
#include <jni.h>
#include <json/json.h>
#include <zlib.h>

#include <string>

#include "eng/Log.h"

TEST(Toolchain, ProtobufVarintRoundTrip) {
  std::string bytes;
  {
    // The block ends the streams before the bytes are read: the coded stream hands back unused
    // buffer space in its destructor, and only then does the string have its true length.
    google::protobuf::io::StringOutputStream out(&bytes);
    google::protobuf::io::CodedOutputStream coded(&out);
    coded.WriteVarint32(300);
  }
  // 300 = 2 x 128 + 44: the low seven bits, 0x2C, get the continuation bit and become 0xAC, then 2
  // follows.
  ASSERT_EQ(bytes, std::string("\xAC\x02", 2));
  google::protobuf::io::CodedInputStream in(reinterpret_cast<const uint8_t*>(bytes.data()),
                                            static_cast<int>(bytes.size()));
  uint32_t v = 0;
  ASSERT_TRUE(in.ReadVarint32(&v));
  EXPECT_EQ(v, 300u);
}

TEST(Toolchain, JsonZlibCurlAndJvmLink) {
  Json::Value root;
  root["accounts"].append("a");
  Json::StreamWriterBuilder w;
  w["indentation"] = "";
  EXPECT_EQ(Json::writeString(w, root), "{\"accounts\":[\"a\"]}");

  const std::string text(1000, 'x');
  // Worst-case size for the buffer; compress replaces it with the real size, which uncompress
  // needs as its input length.
  uLongf packedSize = compressBound(text.size());
  std::string packed(packedSize, '\0');
  ASSERT_EQ(compress(reinterpret_cast<Bytef*>(&packed[0]), &packedSize,
                     reinterpret_cast<const Bytef*>(text.data()), text.size()), Z_OK);
  std::string back(text.size(), '\0');
  uLongf backSize = back.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(&back[0]), &backSize,
                       reinterpret_cast<const Bytef*>(packed.data()), packedSize), Z_OK);
  EXPECT_EQ(back, text);

  EXPECT_NE(curl_version(), nullptr);
  // Starts at -1, so the 0 below proves that the call wrote it.
  jsize count = -1;
  EXPECT_EQ(JNI_GetCreatedJavaVMs(nullptr, 0, &count), JNI_OK);
  EXPECT_EQ(count, 0);
}

TEST(Toolchain, EngineLogIsCaptured) {
  eng::LogCapture cap;
  eng::log("Toolchain %d", 42);
  EXPECT_TRUE(cap.contains("Toolchain 42"));
}
