#pragma once

// Pictures on the document views: image documents, pictures inside converted pages and
// the pages of picture archives. The views decode no pictures; for every picture they
// show they ask the window's view client to draw the file into the place they reserved,
// and the client hands it here: the picture is decoded once and kept
// (services/PictureCache.h), fitted to the place (services/ImageFit.h), scaled by the
// chosen filter (services/ImageResampler.h) and copied onto the view's buffer. It also
// draws over the views' text through PaintingOver and writes the views' log.

#include "services/PictureCache.h"

#include <QObject>
#include <QPainter>
#include <QRect>
#include <QString>

class TMuViewText;
class TMuWindowState;

class TMuImagePages : public QObject {
    Q_OBJECT

public:
    explicit TMuImagePages(TMuWindowState &state, QObject *owner = nullptr);
    TMuImagePages(const TMuImagePages &) = delete;
    TMuImagePages &operator=(const TMuImagePages &) = delete;

    // The pictures of the views: draws the picture file into the place whose top-left
    // corner is (nLeft, nTop) and whose size is rect's. Nothing while the view has no
    // rows, or when the picture cannot be read (the log says why).
    void MuViewDefDrawImage(TMuViewText *sender, QPainter *canvas, int nViewRow, int nLeft, int nTop,
                            const QRect &rect, const QString &sFileName, bool bFullSize);
    // The resampling mode (services/ImageResampler.h): 0 smooth, 1 nearest, 2 draft,
    // 3 Lanczos; a negative mode keeps the one set, a mode past 3 is stored but leaves
    // the filter as it was. Not kept in the settings.
    void SetImageResampler(int mode);
    int ImageResampler() const { return m_nResampler; }
    // The next mode of the cycle 0, 1, 2, 3, 0; the current view is drawn again.
    void StepImageResampler();

    // What is drawn over a view's text (PaintingOver).
    void MuViewDefPaint(TMuViewText *sender, QPainter *canvas);

    // The pictures decoded and kept.
    TMuPictureCache &Pictures() { return m_pictures; }

signals:
    // Drawing over a view after its text, e.g. the quick-menu hot spot, on canvas now.
    void PaintingOver(TMuViewText *sender, QPainter *canvas);

private:
    TMuWindowState &m_state;
    TMuPictureCache m_pictures;
    int m_nResampler = 0; // the mode set
    int m_nFilter = 0;    // the filter in use: the last mode set within 0..3
};
