#pragma once

// The launcher's window: two large buttons that start the program file named
// on the command line as a child process and stop it again.

#include <QIcon>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <chrono>

#include "platform/process/ChildProcess.h"

class QCloseEvent;

class TfrmVelmoraAgent : public QWidget {
 public:
  // `arguments`: the launcher's command-line arguments after its own name.
  explicit TfrmVelmoraAgent(QStringList arguments, QWidget* parent = nullptr);

  bool RunMyApp(const QString& my_app, bool my_wait);
  bool StopMyApp();

  void FormCreate(QObject* Sender);
  void FormClose(QObject* Sender, QCloseEvent* Action);
  void BtnStartClick(QObject* Sender);
  void BtnStopClick(QObject* Sender);

  // The child from the last successful start; 0 when there is none.
  pid_t ChildId() const { return child_.Id(); }

  // How long a child has to end by itself after the quit request before it
  // is ended for good.
  static constexpr std::chrono::milliseconds kQuitPause{2000};

  QString Myapp;
  std::array<QIcon, 2> ImageList1;
  QPushButton BtnStart{this};
  QPushButton BtnStop{this};

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void LayOut();
  void ShowChildState(bool started);

  QStringList arguments_;
  process::ChildProcess child_;
};
