/*
 * Keeps one handler per request type in a map: add logs and replaces an earlier entry, and find
 * returns null for a type without one.
 */
#include "CHandlerRegistry.h"

#include "eng/Log.h"

namespace standin {

void CHandlerRegistry::add(pb::PBClientRequestType type, pb::PBPayloadType answer, Needs needs, Handler handler) {
  if (m_mapEntries.count(type)) {
    eng::log("standin: a second handler for %s replaces the first", pb::PBClientRequestType_Name(type).c_str());
  }
  m_mapEntries[type] = _Entry{answer, needs, std::move(handler)};
}

const CHandlerRegistry::_Entry* CHandlerRegistry::find(int type) const {
  auto it = m_mapEntries.find(type);
  return it == m_mapEntries.end() ? nullptr : &it->second;
}

}  // namespace standin
