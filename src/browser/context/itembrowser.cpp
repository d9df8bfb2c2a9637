/*
 * Ties a new context to the caller's list, which must outlive it.
 */
#include "browser/context/itembrowser.h"

#include "browser/context/browsercontext.h"
#include "store/records/itemptrarray.h"

#include <QMenu>

CListItemBrowser::CListItemBrowser(CItemPtrArray& items)
    : m_context(std::make_unique<CBrowserContext>(items))
{
}

// Defined here, where CBrowserContext is complete, as the unique_ptr's delete needs.
CListItemBrowser::~CListItemBrowser() = default;

std::unique_ptr<QMenu> CListItemBrowser::ItemMenu(int)
{
    return nullptr;
}
