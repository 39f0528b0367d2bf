#include "launchagent/UfrmVelmoraAgent.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <utility>

namespace {

constexpr int kImageSize = 24;

QFont Tahoma(int pixels, bool bold) {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// A round button of `face` colour; `mark` draws the white sign on it.
template <typename Mark>
QIcon RoundImage(const QColor& face, Mark mark) {
  QPixmap image(kImageSize, kImageSize);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(face.darker(130));
  painter.setBrush(face);
  painter.drawEllipse(QRectF(1, 1, kImageSize - 2, kImageSize - 2));
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  mark(painter);
  return QIcon(image);
}

// Index 0: start, a white arrow pointing right on green.
QIcon StartImage() {
  return RoundImage(QColor(0x2e, 0xa0, 0x43), [](QPainter& painter) {
    QPainterPath arrow;
    arrow.moveTo(6, 10);
    arrow.lineTo(12, 10);
    arrow.lineTo(12, 6);
    arrow.lineTo(18, 12);
    arrow.lineTo(12, 18);
    arrow.lineTo(12, 14);
    arrow.lineTo(6, 14);
    arrow.closeSubpath();
    painter.drawPath(arrow);
  });
}

// Index 1: stop, a white bar on red (a no-entry sign).
QIcon StopImage() {
  return RoundImage(QColor(0xd3, 0x2f, 0x2f), [](QPainter& painter) { painter.drawRect(QRectF(5, 10, 14, 4)); });
}

void StyleButton(QPushButton& button, const QString& caption, const QColor& colour, const QIcon& image,
                 const QRect& bounds) {
  button.setText(caption);
  button.setFont(Tahoma(27, true));
  QPalette palette = button.palette();
  palette.setColor(QPalette::ButtonText, colour);
  button.setPalette(palette);
  button.setIcon(image);
  button.setIconSize(QSize(kImageSize, kImageSize));
  button.setGeometry(bounds);
}

}  // namespace

TfrmVelmoraAgent::TfrmVelmoraAgent(QStringList arguments, QWidget* parent)
    : QWidget(parent), ImageList1{StartImage(), StopImage()}, arguments_(std::move(arguments)) {
  LayOut();
  connect(&BtnStart, &QPushButton::clicked, this, [this] { BtnStartClick(&BtnStart); });
  connect(&BtnStop, &QPushButton::clicked, this, [this] { BtnStopClick(&BtnStop); });
  // Created once the window is laid out, as the window's own creation handler.
  FormCreate(this);
}

void TfrmVelmoraAgent::LayOut() {
  setWindowTitle(QStringLiteral("Вельмора агент"));
  resize(500, 266);
  setFont(Tahoma(13, false));
  StyleButton(BtnStart, QStringLiteral("Старт"), QColor(0x00, 0x80, 0x00), ImageList1[0], QRect(24, 40, 217, 201));
  StyleButton(BtnStop, QStringLiteral("Стоп"), QColor(0xff, 0x00, 0x00), ImageList1[1], QRect(247, 40, 217, 201));
  setTabOrder(&BtnStart, &BtnStop);
}

void TfrmVelmoraAgent::ShowChildState(bool started) {
  BtnStart.setEnabled(!started);
  BtnStop.setEnabled(started);
}

void TfrmVelmoraAgent::FormCreate(QObject*) {
  ShowChildState(false);
  if (!arguments_.isEmpty()) {
    Myapp = arguments_.first();
    if (RunMyApp(arguments_.first(), false)) ShowChildState(true);
  }
}

void TfrmVelmoraAgent::BtnStartClick(QObject*) {
  if (RunMyApp(Myapp, false)) ShowChildState(true);
}

void TfrmVelmoraAgent::BtnStopClick(QObject*) {
  if (StopMyApp()) ShowChildState(false);
}

bool TfrmVelmoraAgent::RunMyApp(const QString& my_app, bool my_wait) {
  // One child at a time: a second one could never be stopped from here.
  if (child_.Known()) return false;
  const QFileInfo file(my_app);
  if (!file.exists() || file.isDir()) {
    QMessageBox::information(this, QCoreApplication::applicationName(),
                             QStringLiteral("File ") + my_app + QStringLiteral(" not found "));
    return false;
  }
  try {
    child_ = process::ChildProcess::Start(QFile::encodeName(my_app).toStdString());
  } catch (const process::Error&) {
    return false;  // not a program or no access: no message, nothing changes
  }
  if (my_wait) child_.WaitForExit();
  return true;
}

bool TfrmVelmoraAgent::StopMyApp() {
  if (!child_.Known()) return false;
  // The server ends its loop on the quit request; one that has not ended
  // after the pause is ended for good. A child that ended by itself is
  // simply reaped.
  child_.PostQuit();
  child_.WaitForExit(kQuitPause);
  child_.Terminate();
  return true;
}

void TfrmVelmoraAgent::FormClose(QObject*, QCloseEvent*) {
  // The child keeps running after the launcher is gone.
  child_.Release();
}

void TfrmVelmoraAgent::closeEvent(QCloseEvent* event) {
  FormClose(this, event);
  QWidget::closeEvent(event);
}
