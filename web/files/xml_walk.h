// A document-order walk over the elements of a part that knows each element's namespace,
// keeping the declarations in scope on a stack instead of searching ancestors per element.
#pragma once

#include <pugixml.hpp>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "files/ooxml_names.h"

namespace qarvo {

class NamespaceScope {
 public:
  // Pushes the declarations on element; answers how many it pushed.
  std::size_t enter(pugi::xml_node element) {
    std::size_t pushed = 0;
    for (auto a : element.attributes()) {
      std::string_view n = a.name();
      if (n == "xmlns") {
        bindings_.emplace_back(std::string_view(), a.value());
        ++pushed;
      } else if (n.size() > 6 && n.substr(0, 6) == "xmlns:") {
        bindings_.emplace_back(n.substr(6), a.value());
        ++pushed;
      }
    }
    return pushed;
  }
  void leave(std::size_t pushed) { bindings_.resize(bindings_.size() - pushed); }
  // nullptr-like: answers false when the prefix is not bound.
  bool resolve(std::string_view prefix, std::string_view& ns) const {
    if (prefix == "xml") {
      ns = XML_NS;
      return true;
    }
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
      if (it->first == prefix) {
        ns = it->second;
        return prefix.empty() || !ns.empty();
      }
    }
    ns = {};
    return prefix.empty();
  }

 private:
  std::vector<std::pair<std::string_view, std::string_view>> bindings_;
};

inline std::pair<std::string_view, std::string_view> splitName(std::string_view name) {
  auto colon = name.find(':');
  if (colon == std::string_view::npos) return {{}, name};
  return {name.substr(0, colon), name.substr(colon + 1)};
}

// enter(node, ns, local [, scope]) before an element's children, leave(node) after them.
template <class Enter, class Leave>
void walkElements(pugi::xml_node root, Enter&& enter, Leave&& leave) {
  NamespaceScope scope;
  struct Frame {
    pugi::xml_node node;
    std::size_t pushed;
  };
  std::vector<Frame> stack;
  auto open = [&](pugi::xml_node n) {
    std::size_t pushed = scope.enter(n);
    auto [prefix, local] = splitName(n.name());
    std::string_view ns;
    scope.resolve(prefix, ns);
    if constexpr (std::is_invocable_v<Enter, pugi::xml_node, std::string_view, std::string_view,
                                      const NamespaceScope&>) {
      enter(n, ns, local, scope);
    } else {
      enter(n, ns, local);
    }
    stack.push_back({n, pushed});
  };
  for (auto top = root.first_child(); top; top = top.next_sibling()) {
    if (top.type() != pugi::node_element) continue;
    open(top);
    while (!stack.empty()) {
      auto& f = stack.back();
      pugi::xml_node next = f.node.first_child();
      // Children are visited through the stack: step to the next element below or beside.
      while (next && next.type() != pugi::node_element) next = next.next_sibling();
      if (next) {
        open(next);
        continue;
      }
      // No element child left: close frames until one has a next sibling element.
      while (!stack.empty()) {
        Frame done = stack.back();
        stack.pop_back();
        leave(done.node);
        scope.leave(done.pushed);
        pugi::xml_node sib = done.node.next_sibling();
        while (sib && sib.type() != pugi::node_element) sib = sib.next_sibling();
        if (sib && !stack.empty()) {
          open(sib);
          break;
        }
      }
    }
  }
}

}  // namespace qarvo
