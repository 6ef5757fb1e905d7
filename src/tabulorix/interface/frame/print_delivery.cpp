#include <filesystem>

#include "base/base64.h"
#include "tabulorix/engine/catalogue.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/interface/frame/routing.h"
#include "tabulorix/interface/i18n/templates.h"

namespace tabulorix::interface {

namespace json = base::json;

namespace {

std::string print_status_text(const UiApp& app, const PrintStatus& s) {
  const Language l = app.prefs.language;
  switch (s.kind) {
    case 0:
      return std::string(tr_or_english(l, "Finding printers…"));
    case 1:
      return std::string(
          tr_or_english(l, "No printers found. Configure a system printer or export a PDF."));
    case 2:
      return std::string(tr_or_english(l, "Printer discovery failed."));
    case 3:
      return std::string(tr_or_english(l, "Submitting print job…"));
    case 4:
      if (s.text.find_first_not_of(" \t\r\n") == std::string::npos)
        return std::string(tr_or_english(l, "Print job submitted."));
      return tr_fill(l, "Print job submitted: {receipt}", {{"receipt", s.text}});
    case 5:
      return tr_fill(l, "Print failed: {error}", {{"error", s.text}});
    default:
      return std::string(tr_or_english(l, "Print failed: the printing worker stopped."));
  }
}

}  // namespace

CommandOutcome submit_print_job(UiApp& app, const json::Value& args) {
  PrintState& ps = app.print_state;
  if (app.hooks.submit_print) {
    if (ps.submission_pending)
      return std::unexpected(std::string("A print job is already being submitted."));
    if (ps.discovery_running ||
        std::find(ps.printers.begin(), ps.printers.end(), ps.printer) == ps.printers.end())
      return std::unexpected(
          std::string("Select an available printer in File > Print before submitting."));
  }
  // Nothing could take the job, and there is no PDF to render it with yet either.
  if (!app.hooks.submit_print && !app.hooks.print_pdf && !engine::find_command("file.print"))
    return std::unexpected(std::string("Printing is unavailable here; export a PDF instead."));
  auto result = ui_execute_command(app, "file.print", args);
  if (!result) return result;
  const json::Object* o = result->as_object();
  const json::Value* b64 = o ? o->find("base64") : nullptr;
  if (!b64 || !b64->as_string())
    return std::unexpected(std::string("The print command did not produce a PDF."));
  auto pdf = base::decode_base64(*b64->as_string());
  if (!pdf) return std::unexpected(std::string("Couldn't decode the generated PDF."));
  const std::size_t bytes = pdf->size();
  const bool pending = static_cast<bool>(app.hooks.submit_print);
  if (pending) {
    auto job_poll = app.hooks.submit_print(std::move(*pdf),
                                           {ps.printer, ps.copies, ps.two_sided, ps.grayscale});
    ps.submission_pending = true;
    ps.pending_job = [job_poll]() -> std::optional<PrintStatus> {
      if (!job_poll) return PrintStatus{6, {}};
      auto outcome = job_poll();
      if (!outcome) return std::nullopt;
      return PrintStatus{static_cast<std::uint8_t>(outcome->first ? 4 : 5), outcome->second};
    };
    ps.status = PrintStatus{3, {}};
    app.last_print_status.reset();
  } else {
    if (!app.hooks.print_pdf)
      return std::unexpected(std::string("Printing is unavailable here; export a PDF instead."));
    app.hooks.print_pdf(std::move(*pdf));
  }
  json::Object r;
  r.set("printing", true);
  r.set("bytes", json::Value::u64(bytes));
  r.set("pending", pending);
  return json::Value(std::move(r));
}

void poll_print_status(UiApp& app) {
  PrintState& ps = app.print_state;
  if (ps.submission_pending && ps.pending_job)
    if (auto done = ps.pending_job()) {
      ps.status = *done;
      ps.submission_pending = false;
      ps.pending_job = nullptr;
    }
  const auto& now = ps.status;
  const auto& last = app.last_print_status;
  if (!now && !last) return;
  if (now && last && now->kind == last->kind) {
    const bool with_text = now->kind == 4 || now->kind == 5;
    if (!with_text || now->text == last->text) return;
  }
  app.last_print_status = now;
  if (!now || now->kind <= 3) return;
  const std::string text = print_status_text(app, *now);
  if (now->kind == 4)
    app.toast = Toast{text, app.clock.unix_ms()};
  else
    show_error(app, text);
}

void deliver_export_bytes(UiApp& app, const json::Value& result) {
  const json::Object* o = result.as_object();
  if (!o || o->find("path") || !app.hooks.save_bytes) return;
  const json::Value* b64 = o->find("base64");
  if (!b64 || !b64->as_string()) return;
  auto bytes = base::decode_base64(*b64->as_string());
  if (!bytes) return;
  const engine::Document* doc = active_doc(app);
  std::string name = doc ? engine::document_name(*doc) : "Book1";
  const std::size_t dot = name.rfind('.');
  name = (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + ".pdf";
  app.hooks.save_bytes(name, std::move(*bytes));
}

}  // namespace tabulorix::interface
