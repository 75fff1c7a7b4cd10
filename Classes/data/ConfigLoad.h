#pragma once
// The common steps of the table loaders of CConfig: read the file, walk its rows, convert each
// into a new record, keep it, and log a summary when the file held something odd.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ConfigCsv.h"

namespace configload {

// The whole file at a full path as text, up to a NUL byte; false when it is missing, unreadable
// or empty.
bool readText(const char* path, std::string* text);

// One log line naming the loader when the report is not clean; nothing otherwise.
void report(const char* function, const char* path, const configcsv::LoadReport& report);

// Reads the table at path: every line that becomes a row is converted by fill(Row&, Cells&) into
// a new row, then handed to keep(std::unique_ptr<Row>), which returns false when it left the row
// out because of its key.
template <class Row, class Fill, class Keep>
void load(const char* function, const char* path, const configcsv::Format& format, Fill fill,
          Keep keep) {
  std::string text;
  if (!readText(path, &text)) return;
  configcsv::LoadReport summary;
  configcsv::RowReader reader(text, format, &summary);
  while (reader.next()) {
    auto row = std::make_unique<Row>();
    fill(*row, reader.cells());
    if (keep(std::move(row))) {
      ++summary.rows;
    } else {
      ++summary.repeatedKeys;
    }
  }
  report(function, path, summary);
}

// Keeping rows: in file order, or in a map where the first row of a key wins.
template <class Row>
bool append(std::vector<std::unique_ptr<Row>>* list, std::unique_ptr<Row> row) {
  list->push_back(std::move(row));
  return true;
}

template <class Key, class Row>
bool insert(std::map<Key, std::unique_ptr<Row>>* map, const Key& key, std::unique_ptr<Row> row) {
  return map->try_emplace(key, std::move(row)).second;
}

// Lookups.
template <class Key, class Row>
const Row* find(const std::map<Key, std::unique_ptr<Row>>& map, const Key& key) {
  const auto it = map.find(key);
  return it == map.end() ? nullptr : it->second.get();
}

// The first row of a list whose key field equals the key.
template <class Row, class Field>
const Row* findFirst(const std::vector<std::unique_ptr<Row>>& list, Field Row::*field,
                     unsigned key) {
  for (const auto& row : list) {
    if (static_cast<unsigned>(row.get()->*field) == key) return row.get();
  }
  return nullptr;
}

template <class Row>
const Row* at(const std::vector<std::unique_ptr<Row>>& list, int index) {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
  return list[static_cast<size_t>(index)].get();
}

}  // namespace configload
