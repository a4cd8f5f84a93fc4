#pragma once
// The bytes libxml2's own serializer gives for the tree of a loaded document, in the encoding
// the document declares: what the tests read a loaded tree by, and the oracle that streamed
// elements (XmlStreamWriter) are compared with. The program itself never saves a tree.
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "xml/xml_document.hpp"

namespace thq::test {

// A new element under `parent`, with one attribute and a text (none when empty), as a tree
// builder would place it; freed with the document.
inline _xmlNode* appendTreeElement(_xmlNode* parent, const std::string& name,
                                   const std::string& attribute, const std::string& value,
                                   const std::string& text = {}) {
    const auto raw = [](const std::string& s) {
        return reinterpret_cast<const xmlChar*>(s.c_str());
    };
    xmlNode* node = xmlNewDocNode(parent->doc, nullptr, raw(name), nullptr);
    if (node == nullptr) throw std::bad_alloc();
    if (!attribute.empty() && xmlSetProp(node, raw(attribute), raw(value)) == nullptr) {
        throw std::bad_alloc();
    }
    if (!text.empty()) {
        // A text node built directly: "&" stays a character.
        xmlNode* textNode = xmlNewDocTextLen(parent->doc, raw(text), static_cast<int>(text.size()));
        if (textNode == nullptr) throw std::bad_alloc();
        xmlAddChild(node, textNode);
    }
    xmlAddChild(parent, node);
    return node;
}

inline std::string treeBytes(const data::XmlDocument& document) {
    xmlDoc* doc = document.documentElement().raw()->doc;
    if (doc->encoding != nullptr) {
        xmlChar* memory = nullptr;
        int size = 0;
        xmlDocDumpMemoryEnc(doc, &memory, &size, reinterpret_cast<const char*>(doc->encoding));
        if (memory == nullptr) throw std::runtime_error("the tree could not be saved");
        std::string out(reinterpret_cast<const char*>(memory), static_cast<std::size_t>(size));
        xmlFree(memory);
        return out;
    }
    // No declared encoding: UTF-8, named explicitly (else every non-ASCII character would be
    // a character reference), with the declaration, when there was one, written here.
    std::string out;
    if (doc->standalone != -1) {
        out = "<?xml version=\"1.0\"";
        if (doc->standalone == 1) out += " standalone=\"yes\"";
        if (doc->standalone == 0) out += " standalone=\"no\"";
        out += "?>\n";
    }
    std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), xmlBufferFree);
    if (!buffer) throw std::bad_alloc();
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer.get(), "UTF-8", XML_SAVE_NO_DECL);
    if (save == nullptr) throw std::bad_alloc();
    const long written = xmlSaveDoc(save, doc);
    xmlSaveClose(save);
    if (written < 0) throw std::runtime_error("the tree could not be saved");
    out.append(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
               static_cast<std::size_t>(xmlBufferLength(buffer.get())));
    return out;
}

}  // namespace thq::test
