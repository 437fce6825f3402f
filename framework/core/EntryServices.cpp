/*
 * Keeps the registered query builder factory and main window services in function-local statics,
 * which are built on first use, so a registration works even while other static objects are still
 * being set up.
 */
#include "framework/core/EntryServices.h"

namespace framework {

namespace {

EntryQueryBuilderFactory &builderFactory()
{
    static EntryQueryBuilderFactory factory;
    return factory;
}

EntryMainWindowServices &mainWindowServices()
{
    static EntryMainWindowServices services;
    return services;
}

} // namespace

IEntryQueryBuilder::~IEntryQueryBuilder() = default;

void SetEntryQueryBuilderFactory(EntryQueryBuilderFactory Factory)
{
    builderFactory() = std::move(Factory);
}

std::unique_ptr<IEntryQueryBuilder> CreateEntryQueryBuilder()
{
    const EntryQueryBuilderFactory &factory = builderFactory();
    return factory ? factory() : nullptr;
}

void SetEntryMainWindowServices(EntryMainWindowServices Services)
{
    mainWindowServices() = std::move(Services);
}

// Refers to the live object, so a later registration shows through a reference already held.
const EntryMainWindowServices &GetEntryMainWindowServices()
{
    return mainWindowServices();
}

} // namespace framework
