#include "layouts/preview_sql_dialog.hpp"

#include "drivers/sql_helper_generate.hpp"
#include "drivers/sql_literal_error.hpp"
#include "layouts/workspace.hpp"
#include "models/driver_model.hpp"
#include "services/color_scheme_service.hpp"
#include "services/connection_service.hpp"
#include "services/safe_mode_service.hpp"
#include "services/setting_service.hpp"
#include "ui_utils.hpp"
#include "utils.hpp"
#include "window.hpp"

namespace Ostrel::Layouts {

namespace {

// A button showing a 16 px icon and its label.
void icon_button(Gtk::Button& button, const std::string& label, const std::string& icon)
{
    UIUtils::icon_text_button_content(button, icon, 16, label, 0);
}

} // namespace

const char* nick(PreviewSQLDialogAction action)
{
    switch (action) {
    case OSTREL_LAYOUTS_PREVIEW_SQL_DIALOG_ACTION_CLOSE:
        return "close";
    case OSTREL_LAYOUTS_PREVIEW_SQL_DIALOG_ACTION_COMMIT:
        return "commit";
    case OSTREL_LAYOUTS_PREVIEW_SQL_DIALOG_ACTION_DISCARD:
        return "discard";
    }
    return "";
}

PreviewSQLDialog::PreviewSQLDialog(Workspace& workspace)
    : Gtk::Dialog("Preview SQL", workspace.get_window(), true), workspace_(workspace), close_("Close"),
      commit_group_(Gtk::ORIENTATION_HORIZONTAL, 0), bottom_bar_(Gtk::ORIENTATION_HORIZONTAL, 8),
      close_box_(Gtk::ORIENTATION_HORIZONTAL)
{
    // A send through the window's safe mode ends the preview.
    if (auto safe_mode = workspace.get_window().safe_mode_service) {
        commit_handler_ = safe_mode->signal_on_send_statements().connect(
            [this](const auto&, const std::string&, bool sent) {
                if (sent)
                    dismiss();
            });
    }
    set_deletable(false);
    set_resizable(true);
    set_size_request(680, 380);
    set_name("base_view");
    build_ui();
    build_content();
    UIUtils::standard_dialog(*this);
    get_style_context()->add_class("qx-flush-dialog");
    signal_response().connect(sigc::mem_fun(*this, &PreviewSQLDialog::on_dialog_response));
}

PreviewSQLDialog::~PreviewSQLDialog()
{
    commit_handler_.disconnect();
    theme_handler_.disconnect();
}

void PreviewSQLDialog::build_ui()
{
    get_content_area()->set_name("base_view");
    buffer_ = Gsv::Buffer::create(Gtk::TextTagTable::create());
    buffer_->set_highlight_syntax(true);
    buffer_->set_highlight_matching_brackets(true);
    if (auto language = Services::SourceLanguages::custom_sql())
        buffer_->set_language(language);
    update_editor_style();

    editor_.set_buffer(buffer_);
    editor_.set_highlight_current_line(false);
    editor_.set_show_right_margin(false);
    editor_.set_smart_home_end(Gsv::SMART_HOME_END_AFTER);
    editor_.set_editable(false);
    editor_.set_monospace(true);
    scroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    scroll_.set_hexpand(true);
    scroll_.set_vexpand(true);
    scroll_.set_name("base_view");
    scroll_.add(editor_);

    close_.signal_clicked().connect([this] { response(OSTREL_LAYOUTS_PREVIEW_SQL_DIALOG_ACTION_CLOSE); });
    icon_button(commit_, "Commit", "zv-commit-symbolic");
    commit_.signal_clicked().connect([this] { response(OSTREL_LAYOUTS_PREVIEW_SQL_DIALOG_ACTION_COMMIT); });
    icon_button(discard_, "Discard", "zv-close-symbolic");
    discard_.signal_clicked().connect([this] { response(OSTREL_LAYOUTS_PREVIEW_SQL_DIALOG_ACTION_DISCARD); });

    commit_group_.get_style_context()->add_class("linked");
    commit_group_.get_style_context()->add_class("split-button");
    commit_group_.set_valign(Gtk::ALIGN_CENTER);
    commit_group_.pack_start(discard_, false, false);
    commit_group_.pack_start(commit_, false, false);

    bottom_bar_.property_margin() = 8;
    bottom_bar_.set_margin_top(0);
    close_box_.set_layout(Gtk::BUTTONBOX_END);
    close_box_.set_spacing(8);
    close_box_.pack_end(close_, false, false);
    bottom_bar_.pack_start(commit_group_, false, false);
    bottom_bar_.pack_end(close_box_, true, true);

    grid_.set_row_spacing(8);
    grid_.attach(scroll_, 0, 0, 1, 1);
    grid_.attach(bottom_bar_, 0, 1, 1, 1);
    get_content_area()->add(grid_);

    if (auto settings = Services::SettingService::instance())
        theme_handler_ = settings->signal_theme_changed().connect([this] { update_editor_style(); });
}

void PreviewSQLDialog::update_editor_style()
{
    if (auto scheme = Gsv::StyleSchemeManager::get_default()->get_scheme(Services::ColorSchemeService::SCHEME_ID))
        buffer_->set_style_scheme(scheme);
}

void PreviewSQLDialog::build_content()
{
    auto service = workspace_.connection_service;
    auto driver = service ? service->get_driver() : nullptr;
    if (!driver)
        return;
    std::optional<SQLLiteralError> error;
    const auto statements = SQLHelper::generate_queries(driver, nullptr, nullptr, &error);
    if (error) {
        show_dialog(error->message, Gtk::BUTTONS_OK);
        return;
    }
    if (statements)
        buffer_->set_text(Utils::join(*statements, "\n"));
}

void PreviewSQLDialog::dismiss()
{
    if (is_dismissed_)
        return;
    is_dismissed_ = true;
    commit_handler_.disconnect();
    dismissed_.emit();
    hide();
    // Bound to this object: nothing runs when the window deletes it first.
    Glib::signal_idle().connect_once(sigc::mem_fun(*this, &PreviewSQLDialog::delete_self));
}

std::string PreviewSQLDialog::get_text() const
{
    return buffer_->get_text();
}

void PreviewSQLDialog::on_dialog_response(int response)
{
    switch (response) {
    case OSTREL_LAYOUTS_PREVIEW_SQL_DIALOG_ACTION_COMMIT:
        // The dialog stays; it goes when the window's safe mode sends.
        workspace_.get_window().commit();
        break;
    case OSTREL_LAYOUTS_PREVIEW_SQL_DIALOG_ACTION_DISCARD:
        if (auto service = workspace_.connection_service)
            service->discard();
        dismiss();
        break;
    case OSTREL_LAYOUTS_PREVIEW_SQL_DIALOG_ACTION_CLOSE:
        dismiss();
        break;
    default:
        break;
    }
}

} // namespace Ostrel::Layouts
