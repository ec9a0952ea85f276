/*
 * Instantiates the byte buffer and decodes its bytes through the ANSI code page.
 */
#include "core/Mubufansi.h"
#include "core/MubufTemplateImpl.h"
#include "platform/AnsiCodePage.h"

template class TMuBuf<TMuBufAnsi, MuBufAnsiTraits>;

QString MuBufAnsiTraits::toQString(const Unit *p, int n)
{
    return AnsiCodePage::fromAnsi(QByteArrayView(p, n));
}
