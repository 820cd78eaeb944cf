#pragma once
// CronWXwork: the WeChat Work messaging set up from the settings: the client, the queue MsgChan,
// the sender SendRun and the three timer jobs with their schedules.
#include <memory>
#include <thread>

#include "chat/client.hpp"
#include "chat/msg_chan.hpp"
#include "chat/sender.hpp"
#include "clocks/clock.hpp"
#include "cron/cron.hpp"
#include "db_driver/engine.hpp"
#include "setting/setting.hpp"

namespace chat {

inline constexpr const char* kGetuseinforSchedule = "30 00 * * *";
inline constexpr const char* kGetMsgSchedule = "@every 1m";
inline constexpr const char* kGetPartsInfoSchedule = "CRON_TZ=Asia/Shanghai 01 07 * * *";
inline constexpr std::size_t kMsgChanCapacity = 1000;  // batches
inline constexpr std::size_t kTimerPool = 4;           // runs of the three jobs at once

// The client of the settings' server (WXworkUrl), organisation and secret.
std::shared_ptr<Client> NewClient(const setting::Server& settings, const clocks::Clock& clock);

class CronWXwork {
 public:
  CronWXwork(const setting::Server& settings, std::shared_ptr<db_driver::Engine> engine, const clocks::Clock& clock,
             std::shared_ptr<Client> client);
  // Closes the queue and waits for the sender to finish its batch.
  ~CronWXwork();
  CronWXwork(const CronWXwork&) = delete;
  CronWXwork& operator=(const CronWXwork&) = delete;

  // Writes "Starting CronWXwork..." to the standard log, starts the sender and starts a timer of
  // its own with the three jobs (a refused schedule is printed and its job left out).
  void Start();

  // The timer jobs. Each ends only its own run on a failure and logs it (the summary silently).
  void Getuseinfor();
  void GetMsg();
  void GetPartsInfo();

  MsgChan& queue() { return queue_; }

 private:
  std::shared_ptr<db_driver::Engine> engine_;
  const clocks::Clock& clock_;
  std::shared_ptr<Client> client_;
  MsgChan queue_;
  Sender sender_;
  std::thread sending_;
  std::unique_ptr<cron::Cron> timer_;
};

}  // namespace chat
