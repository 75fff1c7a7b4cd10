#pragma once
// The user-defaults store: small values by key, kept as a JSON object in
// <writable>/user_defaults.json. Loaded at first use; every set is written to the file at once.
#include <memory>
#include <string>

namespace Json {
class Value;
}

namespace eng {

class UserDefaults {
public:
  static constexpr const char* kFileName = "user_defaults.json";
  // A store file larger than this is treated as corrupt.
  static constexpr long kMaxFileSize = 1024L * 1024L;

  static UserDefaults* get();

  bool getBool(const std::string& key, bool def = false);
  int getInt(const std::string& key, int def = 0);
  float getFloat(const std::string& key, float def = 0.0f);
  std::string getString(const std::string& key, const std::string& def = "");

  void setBool(const std::string& key, bool value);
  void setInt(const std::string& key, int value);
  void setFloat(const std::string& key, float value);
  void setString(const std::string& key, const std::string& value);

  bool hasKey(const std::string& key);

  // Writes the store when a write is still owed (after a failed one); true when the file is current.
  bool flush();

  // The store's file.
  std::string filePath() const;

  ~UserDefaults();

private:
  UserDefaults();
  void load();
  bool write();
  void changed();
  static void destroy();

  std::unique_ptr<Json::Value> m_pRoot;
  std::string m_strPath;
  bool m_bUnsaved = false;
};

}  // namespace eng
