// Long work inside a handler, with the person kept informed.
#pragma once

#include <functional>

#include <QString>

class QWidget;

// Runs work on a second thread while the handler waits for it as it would for a modal
// dialog: the person's input waits in the queue, the busy cursor shows, and work that
// takes longer than a second gets a progress box with the label. An error that work
// raises is raised again here, in the handler.
void RunWithProgress(QWidget* parent, const QString& label, const std::function<void()>& work);
