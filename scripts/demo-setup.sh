#!/usr/bin/env bash
# Makes the embedded demo database once (with the demo staff user DEMO) and the machine-wide
# login settings of the demo. Called by run.sh and screenshot.sh after the build.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${TH_BUILD_DIR:-build}"
demo="${TH_DEMO_DATABASE:-$PWD/$build_dir/demo/tallyhall-demo.fdb}"
demo_dir="$(dirname "$demo")"
mkdir -p "$demo_dir"
# A database made from other schema scripts or by another demo generator is made again, so
# the demo office always has the tables and data of the program that runs on it.
stamp="$demo_dir/.demo-version"
version="$(cat schema/sql/*.sql schema/DatabaseBuilder.cpp schema/SchemaMaintenance.cpp schema/demo/*.cpp | sha256sum | cut -d' ' -f1)"
data_model="$demo_dir/office/report-templates/DataModel.txt"
if [ ! -f "$demo" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$version" ]; then
    rm -f "$demo" "$data_model"
    "$build_dir/tools/thdb" create "$demo" --demo
    echo "$version" > "$stamp"
fi
# The report wizard's tables: the stored reports below name them.
if [ ! -f "$data_model" ]; then
    mkdir -p "$(dirname "$data_model")"
    "$build_dir/tools/thdb" data-model "$demo" "$data_model"
fi
# The program's layout templates and stored reports go to the demo office's standard report
# folder, fresh each time (the edition's reports are named in capitals, ".RTM").
mkdir -p "$demo_dir/office/reports/standard"
cp dues/reports/*.rtm dues/reports/*.RTM dispatch/reports/*.rtm organisation/reports/*.rtm \
    dues/reports/*.kzw dispatch/reports/*.kzw organisation/reports/*.kzw processes/reports/*.kzw \
    "$demo_dir/office/reports/standard/"
# The label wizard's record list beside them, and the member label layout in the label
# template folder.
cp output/reports/LabelRecordList.rtm "$demo_dir/office/reports/standard/"
mkdir -p "$demo_dir/office/label-templates"
cp output/reports/MemberLabels3x10.rtm "$demo_dir/office/label-templates/"
# The embedded engine trusts the user name, so the database administrator stands in for the
# technical account and its password is not checked.
site="$demo_dir/site"
if [ ! -f "$site/ZBV/Tallyhall.conf" ]; then
    mkdir -p "$site/ZBV"
    cat > "$site/ZBV/Tallyhall.conf" <<'CONF'
[Software]
ZBV\Tallyhall\TechnicalUser=SYSDBA
ZBV\Tallyhall\TechnicalPassword=embedded-not-checked
CONF
fi
