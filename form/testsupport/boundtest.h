// Objects bound to table fields for the data-model tests: Field objects
// whose notify slot answers request 3 with their link and a visit
// (notification 10) with their (link, field), and records what the validation tells them (22 the new field
// number, 20 the type changed, 12 the field is missing: the binding goes;
// 6: links left the model, and its link may be one of them).
// BoundObjects installs the slot for its lifetime.
#pragma once

#include "formtest.h"
#include "tablelink.h"

#include <map>
#include <string>
#include <vector>

namespace boundtest {

struct Binding {
  TABLELINK *link;
  uint16_t field;
};

inline std::map<void *, Binding> &bound() {
  static std::map<void *, Binding> m;
  return m;
}
inline std::map<void *, std::vector<std::string>> &told() {
  static std::map<void *, std::vector<std::string>> m;
  return m;
}

inline uint32_t boundNotify(void *self, NOTIFYPACKET *p) {
  auto it = bound().find(self);
  if (it == bound().end()) return Rs2Slot<FO_NOTIFY>(&FormObjClass, FO_notify)(self, p);
  switch (p->type) {
  case NP_DATAMODEL: p->answer = it->second.link; return 0;
  case NP_VISIT:
    if (it->second.link) {
      p->answer = it->second.link;
      p->valueWord = it->second.field;
      p->visit(self, p);
    }
    return 0;
  case 22:
    told()[self].push_back("field " + std::to_string(p->valueWord));
    it->second.field = p->valueWord;
    return 0;
  case 20: told()[self].push_back("type"); return 0;
  case NP_GIVEUP:
    told()[self].push_back("undefined");
    it->second.link = nullptr;
    return 0;
  case NP_LINKSREMOVED:
    // Links left the model: an object whose link is no longer in it lets go.
    if (it->second.link && !FMisLinkInTree(FOdocumentOf(self)->dataModel, it->second.link)) {
      told()[self].push_back("link removed");
      it->second.link = nullptr;
    }
    return 0;
  default: return 0;
  }
}

class BoundObjects {
 public:
  BoundObjects() : saved_(FieldClass.slots[FO_notify]) {
    FieldClass.slots[FO_notify] = formtest::slotOf(boundNotify);
    bound().clear();
    told().clear();
  }
  ~BoundObjects() {
    FieldClass.slots[FO_notify] = saved_;
    bound().clear();
    told().clear();
  }
  BoundObjects(const BoundObjects &) = delete;
  BoundObjects &operator=(const BoundObjects &) = delete;

 private:
  RS2PROC saved_;
};

} // namespace boundtest
