// The names of a document type declaration that namespace processing refuses: read from the
// prolog's tokens as the parser hands them on unhandled (each one whole, after the parser has
// taken it), since a parser without namespace processing reads every colon as a name character.
#pragma once

#include <string_view>

namespace qarvo {

class PrologNames {
 public:
  // The declaration's standalone="yes": references to undeclared parameter entities then leave
  // the declarations after them in force.
  void setStandalone(bool standalone) { standalone_ = standalone; }
  // One token of the prolog; answers false for one that namespace processing refuses.
  bool take(std::string_view token);
  // Whether the part has a document type declaration: only then may an attribute's value refer
  // to an entity nobody declared without being refused.
  bool sawDocumentType() const { return sawDocumentType_; }

 private:
  enum class Declaration { None, DocumentType, Entity, Notation, Element, AttributeList };
  // Where an attribute-list declaration stands: what its next token is.
  enum class AttributeStep { ElementName, Name, Type, NotationGroup, Values, Default, Fixed };
  bool takeName(std::string_view name);
  bool takeAttributeListName(std::string_view name);
  bool takeLiteral(std::string_view literal);
  Declaration in_ = Declaration::None;
  AttributeStep step_ = AttributeStep::ElementName;
  bool notationValues_ = false;
  bool standalone_ = false;
  // Expat stops processing declarations after a reference to a parameter entity it does not
  // read, unless the document is standalone; attribute defaults after it are then not read.
  bool keepProcessing_ = true;
  bool sawDocumentType_ = false;
};

// Whether a run of attribute values, as written, refers to an entity by a name with a colon: no
// entity name may have one, and namespace processing refuses the reference where it stands.
bool refersToPrefixedEntity(std::string_view written);

}  // namespace qarvo
