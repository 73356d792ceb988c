// The check and the replacement, apart from any window: the dialog hands in what the updater
// needs from it (UpdateUi), and the processes, the signature check and the clock are handed in
// as well, so a test can drive a whole update without a display.
#pragma once

#include "Http.h"
#include "InstallSwap.h"
#include "ProgramSignature.h"
#include "Process.h"
#include "UpdateInput.h"
#include "VersionFile.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace drayko::updater {

// The wizard button's text is the dialog's state.
enum class WizardStep { Next, Update, Finish };

class UpdateUi {
 public:
  virtual ~UpdateUi() = default;
  virtual void SetStatus(const std::string& text) = 0;
  virtual void SetProgress(int percent) = 0;
  // Replaces the list's one item.
  virtual void SetListItem(const std::string& text) = 0;
  virtual void SetWizardStep(WizardStep step) = 0;
  // The wait cursor while an action runs.
  virtual void SetBusy(bool busy) = 0;
  // A box with OK and Cancel; true for OK.
  virtual bool ConfirmOkCancel(const std::string& text) = 0;
  virtual void ShowMessage(const std::string& text) = 0;
  virtual void ShowError(const std::string& text) = 0;
  // Dispatches up to `limit` pending window events; false once the user has asked to leave.
  virtual bool DispatchPendingEvents(int limit) = 0;
};

// The client's processes as the updater sees and handles them.
class ClientControl {
 public:
  virtual ~ClientControl() = default;
  virtual std::vector<platform::ProcessEntry> Processes() = 0;
  virtual bool Terminate(int pid) = 0;
  // The started client's pid, or nullopt when it could not be started.
  virtual std::optional<int> Start(const std::filesystem::path& folder,
                                   const std::filesystem::path& file) = 0;
  // True once the client `pid` that Start gave has ended.
  virtual bool HasEnded(int pid) = 0;
};

class SystemClientControl final : public ClientControl {
 public:
  std::vector<platform::ProcessEntry> Processes() override;
  bool Terminate(int pid) override;
  std::optional<int> Start(const std::filesystem::path& folder,
                           const std::filesystem::path& file) override;
  bool HasEnded(int pid) override;
};

struct UpdatePlaces {
  std::filesystem::path ownFolder;    // where update.exe, the client and the listed files live
  std::filesystem::path cacheFolder;  // the per-user folder for the version file's local copy
};

class Updater {
 public:
  enum class CheckResult { Failed, Current, Newer };
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // The download buffer. After a piece the window's events are dispatched, up to ten at a time,
  // when the last dispatch is at least kDispatchInterval ago: the window stays responsive, and
  // a fast link is not held up by a look at the event queue every 2048 bytes.
  static constexpr std::size_t kPieceSize = 2048;
  static constexpr int kEventsPerDispatch = 10;
  static constexpr std::chrono::milliseconds kDispatchInterval{15};
  // The new client has this long to report that it came up; meanwhile the window's events are
  // dispatched every kReportPoll.
  static constexpr std::chrono::seconds kReportTimeout{60};
  static constexpr std::chrono::milliseconds kReportPoll{100};

  // `swapHook` hears of every step of the swap (InstallSwap).
  Updater(UpdateTarget target, UpdatePlaces places, UpdateUi& ui, ClientControl& clients,
          ProgramVerifier& verifier, Clock clock = &std::chrono::steady_clock::now,
          StepHook swapHook = {});

  // Sets the connect time-out and shows the installed version in the list.
  void Prepare();
  // Newer only for a version file whose signature holds; any other reads as no version file.
  CheckResult CheckForUpdate();
  // Stages every listed file, swaps them in, starts the new client and records the version once
  // it reported. True when the new version was recorded; otherwise the folder holds the old
  // version whole and nothing is recorded.
  bool RunUpdate();
  // The pid of this installation's running client, or -1.
  int FindClientProcess();
  // Stages the file in `swap` only when its content has the listed SHA-256 (and, for a program
  // file, our publisher's signature), flushed to disk. False when the update has to stop.
  bool DownloadFile(const ListedFile& file, InstallSwap& swap);

  std::filesystem::path VersionFileCopy() const;
  WizardStep Step() const { return m_step; }

 private:
  void SetStep(WizardStep step);
  bool WriteVersionFileCopy(platform::HttpRequest& request, std::string& content);
  // The version file's detached signature, when the server has one and it holds for `content`.
  std::optional<std::string> FetchVersionSignature(const std::string& content);
  // The copy still holds the version file whose signature was checked.
  bool CopyIsSigned();
  // The settings file's version, read now, is below the new version.
  bool InstalledIsOlder() const;
  // The listed files staged, their local names in `names`; false when the update stops.
  bool StageFiles(InstallSwap& swap, std::vector<std::string>& names);
  // Starts the client from the swapped files; true once it reported within kReportTimeout and
  // the swap is confirmed. A client that ended or stayed silent is ended, the swap undone and
  // the old client started; the status says which, or that the undo did not go through (then
  // no client is started).
  bool CheckNewClient(InstallSwap& swap);
  void ShowWriteError(const std::filesystem::path& localName);
  bool Pump();
  // Pump, unless the last dispatch is less than kDispatchInterval ago.
  bool PumpAfterPiece();

  UpdateTarget m_target;
  UpdatePlaces m_places;
  UpdateUi& m_ui;
  ClientControl& m_clients;
  ProgramVerifier& m_verifier;
  Clock m_clock;
  StepHook m_swapHook;
  platform::HttpSession m_session;
  std::string m_newVersion;
  std::string m_versionSignature;
  WizardStep m_step = WizardStep::Next;
  bool m_leaving = false;
  std::optional<std::chrono::steady_clock::time_point> m_lastDispatch;
};

}  // namespace drayko::updater
