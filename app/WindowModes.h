#pragma once

// The window's modes: full screen, the borderless window, staying on top, the
// see-through view background, and Hanja and kana read in Hangul. Their state lives
// here and nowhere else: the actions' check marks follow it, toggling an action sets it,
// and the window and its helpers act on the change signals.

#include <QObject>

#include <array>

class QAction;

class TWindowModes : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool fullScreen READ FullScreen WRITE SetFullScreen NOTIFY FullScreenChanged)
    Q_PROPERTY(bool borderless READ Borderless WRITE SetBorderless NOTIFY BorderlessChanged)
    Q_PROPERTY(bool stayOnTop READ StayOnTop WRITE SetStayOnTop NOTIFY StayOnTopChanged)
    Q_PROPERTY(bool seeThrough READ SeeThrough WRITE SetSeeThrough NOTIFY SeeThroughChanged)
    Q_PROPERTY(bool hanjaInHangul READ HanjaInHangul WRITE SetHanjaInHangul NOTIFY HanjaInHangulChanged)
    Q_PROPERTY(bool kanaInHangul READ KanaInHangul WRITE SetKanaInHangul NOTIFY KanaInHangulChanged)

public:
    enum class Mode { FullScreen, Borderless, StayOnTop, SeeThrough, HanjaInHangul, KanaInHangul };

    explicit TWindowModes(QObject *owner = nullptr);

    bool Get(Mode mode) const { return m_on[index(mode)]; }
    // Full screen ends the borderless window first; the borderless window cannot be
    // switched while in full screen (the request is refused).
    void Set(Mode mode, bool on);
    void Toggle(Mode mode) { Set(mode, !Get(mode)); }

    // The action's check mark follows the mode from now on, and toggling the action sets
    // the mode; a refused change puts the check mark back.
    void Bind(QAction *action, Mode mode);

    bool FullScreen() const { return Get(Mode::FullScreen); }
    bool Borderless() const { return Get(Mode::Borderless); }
    bool StayOnTop() const { return Get(Mode::StayOnTop); }
    bool SeeThrough() const { return Get(Mode::SeeThrough); }
    bool HanjaInHangul() const { return Get(Mode::HanjaInHangul); }
    bool KanaInHangul() const { return Get(Mode::KanaInHangul); }
    void SetFullScreen(bool on) { Set(Mode::FullScreen, on); }
    void SetBorderless(bool on) { Set(Mode::Borderless, on); }
    void SetStayOnTop(bool on) { Set(Mode::StayOnTop, on); }
    void SetSeeThrough(bool on) { Set(Mode::SeeThrough, on); }
    void SetHanjaInHangul(bool on) { Set(Mode::HanjaInHangul, on); }
    void SetKanaInHangul(bool on) { Set(Mode::KanaInHangul, on); }

signals:
    // Every change, check marks first; then the change's own signal below.
    void Changed(TWindowModes::Mode mode, bool on);
    void FullScreenChanged(bool on);
    void BorderlessChanged(bool on);
    void StayOnTopChanged(bool on);
    void SeeThroughChanged(bool on);
    void HanjaInHangulChanged(bool on);
    void KanaInHangulChanged(bool on);

private:
    static constexpr int index(Mode mode) { return static_cast<int>(mode); }
    void Change(Mode mode, bool on);

    std::array<bool, 6> m_on{};
};
