#pragma once
// What the main window's buttons do to the image it shows: save it to a bitmap file, replace
// it from a picture file, change its placement. Each reports in the window's message boxes and
// brings the window up to date; raised errors go to the handler that called it.

class QString;
class TFormMain;

class CurrentImageActions
{
public:
    explicit CurrentImageActions(TFormMain &window) : m_window(window) {}

    bool save(const QString &path);
    bool load(const QString &path);
    // Asks for the new horizontal or vertical placement and writes it.
    void editPlacement(bool horizontal);

private:
    TFormMain &m_window;
};
