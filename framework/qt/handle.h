// The native objects behind the framework's classes, with Qt.
#pragma once

class QApplication;
class QWidget;
using TWindowHandle = QWidget*; // a form's window or a control's widget
using TApplicationHandle = QApplication*;
