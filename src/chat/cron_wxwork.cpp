#include "chat/cron_wxwork.hpp"

#include <exception>

#include "chat/msg_poll.hpp"
#include "chat/parts_summary.hpp"
#include "chat/user_import.hpp"
#include "console/console.hpp"
#include "logging/log.hpp"

namespace chat {
namespace {

// Runs a job, ending only its own run when it throws: with the fault logged under the job's
// name, or silently when the name is empty.
template <class Job>
void Guarded(const char* name, Job job) {
  try {
    job();
  } catch (const std::exception& fault) {
    if (*name) logging::Error(std::string(name) + " pnic err", fault.what());
  } catch (...) {
    if (*name) logging::Error(std::string(name) + " pnic err", "unknown fault");
  }
}

}  // namespace

std::shared_ptr<Client> NewClient(const setting::Server& settings, const clocks::Clock& clock) {
  return std::make_shared<Client>(
      ClientOptions{.base_url = settings.WXworkUrl, .corpid = settings.WXworkCorpid, .secret = settings.WXworkSecret},
      clock);
}

CronWXwork::CronWXwork(const setting::Server& settings, std::shared_ptr<db_driver::Engine> engine,
                       const clocks::Clock& clock, std::shared_ptr<Client> client)
    : engine_(std::move(engine)),
      clock_(clock),
      client_(std::move(client)),
      queue_(kMsgChanCapacity),
      sender_(*client_, queue_, settings) {}

CronWXwork::~CronWXwork() {
  timer_.reset();  // no job runs once the queue closes
  queue_.Close();
  if (sending_.joinable()) sending_.join();
}

void CronWXwork::Start() {
  console::StdLog("Starting CronWXwork...");  // before the sender can print its first batch
  if (!sending_.joinable()) sending_ = std::thread([this] { sender_.SendRun(); });
  if (timer_) return;
  timer_ = std::make_unique<cron::Cron>(clock_, kTimerPool);
  if (auto refused = timer_->Add(kGetuseinforSchedule, "Getuseinfor", [this] { Getuseinfor(); }))
    console::WriteStderr("cron4 err " + refused->message);
  (void)timer_->Add(kGetMsgSchedule, "GetMsg", [this] { GetMsg(); });  // a refusal is not reported
  if (auto refused = timer_->Add(kGetPartsInfoSchedule, "GetPartsInfo", [this] { GetPartsInfo(); }))
    console::WriteStderr("cron5 err " + refused->message);
  timer_->Start();
}

void CronWXwork::Getuseinfor() {
  Guarded("Getuseinfor", [this] { ImportUsers(*client_, *engine_); });
}

void CronWXwork::GetMsg() {
  Guarded("GetMsg", [this] { PollMessages(*engine_, queue_); });
}

void CronWXwork::GetPartsInfo() {
  Guarded("", [this] { SummariseSync(*engine_, clock_); });
}

}  // namespace chat
