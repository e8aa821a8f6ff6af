#pragma once
// A map page without a browser: records the scripts the host runs and answers element
// lookups and the connection test from plain fields.
#include <map>
#include <string>
#include <vector>

#include "views/map_bridge.h"

namespace kavrin::test {

class FakeMapPage : public MapBridge {
 public:
  FakeMapPage() {
    m_pageReady = 1;
    SetTraceSinks({[this](const char* t) { debug.push_back(t); },
                   [this](const char* t) { out.push_back(t); }});
  }

  bool online = true;
  bool has_window = true;
  bool scripts_fail = false;
  int online_queries = 0;
  std::map<std::string, std::string> elements{{"InitVal", "true"}};
  std::vector<std::string> scripts;
  std::vector<std::string> debug;
  std::vector<std::string> out;

  std::vector<std::string> TakeScripts() {
    std::vector<std::string> s;
    s.swap(scripts);
    return s;
  }

 protected:
  bool IsOnline() override {
    ++online_queries;
    return online;
  }
  bool ExecuteScript(const std::string& script) override {
    scripts.push_back(script);
    return !scripts_fail;
  }
  bool HasPageWindow() override { return has_window; }
  std::optional<std::string> ElementValue(const std::string& id) override {
    auto it = elements.find(id);
    if (it == elements.end()) return std::nullopt;
    return it->second;
  }
};

}  // namespace kavrin::test
