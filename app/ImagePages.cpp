/*
 * Draws picture files into the views when they ask: the picture is loaded from the cache, fitted
 * to the reserved place, scaled with the current filter and copied onto the canvas. The resampler
 * mode set here picks that filter for every later draw.
 */
#include "app/ImagePages.h"

#include "services/AppContext.h"
#include "services/DebugLog.h"
#include "services/ImageFit.h"
#include "services/ImageResampler.h"
#include "services/MuWindowState.h"
#include "view/MuViewText.h"

#include <QPainter>

TMuImagePages::TMuImagePages(TMuWindowState &state, QObject *owner) : QObject(owner), m_state(state) {}

void TMuImagePages::MuViewDefDrawImage(TMuViewText *sender, QPainter *canvas, int nViewRow, int nLeft,
                                       int nTop, const QRect &rect, const QString &sFileName, bool bFullSize)
{
    if (!sender || !canvas)
        return;
    DebugLog(m_state.Option().AppDebug, MuResamplerName(m_nFilter));
    DebugLog(m_state.Option().AppDebug, QStringLiteral("onDrawImage #1 => ") + sFileName);
    // A view with no row has nothing to place the picture against.
    if (sender->Row() < 0)
        return;
    QString error;
    const QImage &picture = m_pictures.Load(sFileName, error);
    if (picture.isNull()) {
        DebugLog(m_state.Option().AppDebug, QStringLiteral("onDrawImage #4 err => ") + error);
        return;
    }
    TMuImageBox box;
    box.left = nLeft;
    box.top = nTop;
    box.width = rect.width();
    box.height = rect.height();
    box.viewRow = nViewRow;
    box.fullSize = bFullSize;
    box.viewWidth = sender->viewport()->width();
    // The fitted rectangle gives both where the picture goes and the size it is scaled to.
    const QRect place = MuImageFit(picture.size(), box);
    const QImage &scaled = m_pictures.Scaled(sFileName, place.size(), m_nFilter, error);
    if (scaled.isNull()) {
        DebugLog(m_state.Option().AppDebug, QStringLiteral("onDrawImage #4 err => ") + error);
        return;
    }
    // Saving and restoring the painter keeps the Source mode from affecting later drawing on the
    // same canvas.
    canvas->save();
    // Source replaces the reserved pixels outright instead of blending over what is already there.
    canvas->setCompositionMode(QPainter::CompositionMode_Source);
    canvas->drawImage(place.topLeft(), scaled);
    canvas->restore();
}

void TMuImagePages::SetImageResampler(int mode)
{
    if (mode < 0)
        mode = m_nResampler;
    m_nResampler = mode;
    if (mode < kResampleModeCount)
        m_nFilter = mode;
}

void TMuImagePages::StepImageResampler()
{
    // From mode 3 this wraps to 0, since the cycle covers four modes.
    SetImageResampler((m_nResampler + 1) % kResampleModeCount);
    if (TMuViewText *view = m_state.CurView())
        view->Draw(false);
}

void TMuImagePages::MuViewDefPaint(TMuViewText *sender, QPainter *canvas)
{
    if (sender && canvas)
        emit PaintingOver(sender, canvas);
}
