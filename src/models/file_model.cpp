#include "models/file_model.hpp"

#include "services/query_service.hpp"

#include <glib.h>

namespace Ostrel::Models {

FileModel::FileModel(FileType kind, std::string path, std::string date, std::string name,
                     std::string prefix, uint64_t creation)
    : kind_(kind), path_(std::move(path)), date_(std::move(date)), name_(std::move(name)),
      prefix_(std::move(prefix)), creation_(creation)
{
}

FileModelPtr FileModel::create(FileType kind, std::string path, std::string date, std::string name,
                               std::string prefix, uint64_t creation)
{
    return std::make_shared<FileModel>(kind, std::move(path), std::move(date), std::move(name),
                                       std::move(prefix), creation);
}

void FileModel::load_children(bool load_prefix, const std::string& sort_key)
{
    auto service = Services::QueryService::get_default();
    if (!service) {
        g_warning("FileModel: no query service to list %s", path_.c_str());
        children = FileModelList{};
        return;
    }
    children = service->get_items_folder(*this, load_prefix, sort_key);
}

void FileModel::load_tree(const std::string& sort_key)
{
    if (!children)
        load_children(false, sort_key);
    for (auto& child : *children) {
        if (is_shared)
            child->is_shared = true;
        if (child->get_kind() == OSTREL_MODELS_FILE_TYPE_FOLDER)
            child->load_tree(sort_key);
    }
}

} // namespace Ostrel::Models
