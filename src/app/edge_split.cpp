// An edge the user drags; see edge_split.h.
#include "app/edge_split.h"

#include <QEvent>
#include <QMouseEvent>

namespace zenta {
namespace {

// A handle of no width grabs across its edge through margins on both sides. Qt measures the
// grab from the margin's outer side, so the edge would jump by the margin at the first move:
// here it is measured from the edge itself.
class EdgeHandle : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        QSplitterHandle::mousePressEvent(event);
        if (event->button() == Qt::LeftButton)
            grab_ = Along(event->position().toPoint()) - Along(contentsRect().topLeft());
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton)) return;
        moveSplitter(Along(parentWidget()->mapFromGlobal(event->globalPosition().toPoint())) - grab_);
    }

private:
    int Along(const QPoint& point) const { return orientation() == Qt::Horizontal ? point.x() : point.y(); }

    int grab_ = 0;
};

}  // namespace

EdgeSplit::EdgeSplit(Qt::Orientation orientation, QWidget* first, QWidget* second, QWidget* parent)
    : QSplitter(orientation, parent) {
    setHandleWidth(0);
    setOpaqueResize(true);
    setChildrenCollapsible(false);
    addWidget(first);
    addWidget(second);
    setStretchFactor(1, 1);
    for (QWidget* part : {first, second}) part->installEventFilter(this);
}

int EdgeSplit::Edge() const { return sizes().front(); }

void EdgeSplit::SetEdge(int size) {
    const int whole = orientation() == Qt::Horizontal ? width() : height();
    setSizes({size, whole - size});
}

QSplitterHandle* EdgeSplit::createHandle() { return new EdgeHandle(orientation(), this); }

bool EdgeSplit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) refresh();
    return QSplitter::eventFilter(watched, event);
}

}  // namespace zenta
