/*
 * Keeps places and registries bound from both sides: a place sits in its registry's list exactly
 * while its m_registry points there. Bind leaves the old list before joining a new one, and a
 * dying registry unbinds its places, so neither side later touches a freed object. ChildrenLeaving
 * finds affected places by climbing from each named node to the parent's level.
 */
#include "base/node_places.h"

#include "base/xml_node.h"

#include <algorithm>

CNodePlace::~CNodePlace()
{
    Bind(nullptr);
}

void CNodePlace::Bind(CPlaceRegistry* registry)
{
    if (registry == m_registry)
        return;
    if (m_registry != nullptr)
        std::erase(m_registry->m_places, this);
    // Cleared before joining, so binding to null leaves the place unbound.
    m_registry = nullptr;
    if (registry != nullptr) {
        registry->m_places.push_back(this);
        m_registry = registry;
    }
}

void CNodePlace::Leaving(CQNXMLNode*, int, int)
{
    m_node = nullptr;
}

CPlaceRegistry::~CPlaceRegistry()
{
    for (CNodePlace* place : m_places) {
        place->m_node = nullptr;
        // Later Bind or destructor calls then never erase from this freed list.
        place->m_registry = nullptr;
    }
}

namespace {

// Whether the node, or an ancestor of it, is one of the children first … last − 1 of parent.
bool AmongChildren(const CQNXMLNode* node, const CQNXMLNode* parent, int first, int last)
{
    // Reaching the root without meeting parent ends at null, so nodes in other trees never match.
    while (node != nullptr && node->GetParent() != parent)
        node = node->GetParent();
    if (node == nullptr)
        return false;
    const int index = node->GetIndexInParent();
    return index >= first && index < last;
}

}  // namespace

void CPlaceRegistry::ChildrenLeaving(CQNXMLNode* parent, int first, int last)
{
    for (CNodePlace* place : m_places) {
        if (!AmongChildren(place->m_node, parent, first, last))
            continue;
        // Leaving may move the place; a new node still among the leaving ones is let go below.
        place->Leaving(parent, first, last);
        // A move that stays among the leaving children is none.
        if (AmongChildren(place->m_node, parent, first, last))
            place->m_node = nullptr;
    }
}

bool CPlaceRegistry::InTree(const CQNXMLNode* node) const
{
    if (node == nullptr)
        return false;
    // Only the topmost node keeps a registry, so the climb must reach it.
    while (node->GetParent() != nullptr)
        node = node->GetParent();
    return const_cast<CQNXMLNode*>(node)->PlaceRegistry() == this;
}
