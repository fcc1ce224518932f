// An edge of the window's layout that the user may drag: two parts side by side (or one over
// the other). The first keeps its size when the split grows or shrinks and the second takes
// the change. The handle takes no room, so the parts lie where they would without it; it
// grabs a few pixels across the edge, and the edge follows the mouse from where it was
// grabbed, never jumping to the grab area's side. A part shown or hidden moves the edge at
// once, not on the next turn of the event loop.
#pragma once

#include <QSplitter>

namespace zenta {

class EdgeSplit : public QSplitter {
    Q_OBJECT

public:
    EdgeSplit(Qt::Orientation orientation, QWidget* first, QWidget* second, QWidget* parent);

    // The first part's width (or height); 0 while it is hidden.
    int Edge() const;
    // Gives the first part `size`; a size the split cannot hold now is kept for when it can.
    void SetEdge(int size);

protected:
    QSplitterHandle* createHandle() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace zenta
