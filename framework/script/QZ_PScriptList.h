// The script layer's singly linked records (variables, symbols, accessors) delete the rest of
// their list with them. This does it without one native frame per record.
#pragma once

namespace QZ_PScriptList
{
template <class Node>
void deleteFollowing(Node* node)
{
    Node* rest = node->next;
    node->next = nullptr;
    while (rest != nullptr)
    {
        Node* following = rest->next;
        rest->next = nullptr;  // so that its own destructor deletes nothing more
        delete rest;
        rest = following;
    }
}
} // namespace QZ_PScriptList
