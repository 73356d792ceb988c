// Usual addresses, personal data and company data: each user reaches only their own company's
// records, the fields are held to their limits, and the company is certified by the operator
// on the documents it handed in.
#include "ProfileServer.h"

#include "profile/CompanyCommand.h"
#include "profile/FactoryCode.h"

#include <sstream>

namespace profiletest {
namespace {

// The ids are kept as text because they go straight into form parameters.
struct Region {
  std::string province, city, district, location;
};

class ProfileRoutes : public ProfileServer {
 protected:
  // Walks up from one location to its district, city and province, so the four ids are consistent
  // with each other. The argument skips that many locations in id order: 0 gives the first, 40 the
  // forty-first.
  static Region AnyRegion(int skip = 0) {
    const auto lock = s_db->Lock();
    auto row = s_db->Prepare(
        "SELECT c.province_id, c.id, d.id, l.id FROM locations l JOIN districts d ON d.id = l.district_id "
        "JOIN cities c ON c.id = d.city_id ORDER BY l.id LIMIT 1 OFFSET ?1");
    row.BindAll(skip);
    EXPECT_TRUE(row.Step());
    return {row.Text(0), row.Text(1), row.Text(2), row.Text(3)};
  }

  // A complete form that the server accepts as it stands. Tests change a single field of it
  // through With, so a refusal can be put down to that field.
  static httplib::Params AddressForm(const std::string& name) {
    const auto region = AnyRegion();
    return {{"i", "0"},           {"actionType", "addSave"},   {"factoryName", name},
            {"code", "gc1"},      {"factoryFullName", name + "有限公司"}, {"contactPerson", "王五"},
            {"contactMobile", "13800138000"}, {"provinceid", region.province}, {"cityid", region.city},
            {"districtid", region.district},  {"locationid", region.location}, {"factoryAddress", "福中路1号"}};
  }

  // Params is a multimap, so emplacing alone would send the field twice; the old value is erased
  // first. The form is taken by value and the caller's copy stays unchanged.
  static httplib::Params With(httplib::Params params, const std::string& name, const std::string& value) {
    params.erase(name);
    params.emplace(name, value);
    return params;
  }

  // Runs the operator's command inside the test process on the server's own data folder. The
  // result is the exit code, and the output string receives standard output followed by error
  // output.
  static int Company(const std::vector<std::string>& args, std::string* output = nullptr) {
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--data", s_data.string()});
    std::ostringstream out, err;
    const int code = server::profile::RunCompanyCommand(all, out, err);
    if (output) {
      *output = out.str() + err.str();
    }
    return code;
  }

  // The upload page as the company's frame opens it (with the certification state), or as the
  // order form's does (without).
  static std::string UploadPage(const Account& account, const std::string& token, bool companyFrame) {
    return "/zs1/zs_up_order.htm?token=" + token + "&mobile=" + account.mobile +
           (companyFrame ? "&class=newpic2_file_div&orgStatus=" : "&class=newpic_file_div");
  }

  // Uploads a file through the upload page as its frame does, filed under the token.
  static void Upload(const Account& account, const std::string& token, const std::string& fileName,
                     bool companyFrame = true) {
    // The ASSERT macros need a function returning void, and a failure leaves just this helper, not
    // the calling test.
    httplib::Client client("127.0.0.1", s_port);
    const httplib::MultipartFormDataItems items = {{"file", "%PDF-1.4\n% scan\n", fileName, "application/pdf"}};
    const auto reply = client.Post(UploadPage(account, token, companyFrame), {{"Cookie", account.cookie}}, items);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 303);
    EXPECT_NE(reply->get_header_value("Location").find("notice=uploaded"), std::string::npos);
  }

  static std::string FramePage(const Account& account, const std::string& token, bool companyFrame) {
    httplib::Client client("127.0.0.1", s_port);
    const auto reply = client.Get(UploadPage(account, token, companyFrame), {{"Cookie", account.cookie}});
    return reply ? reply->body : std::string();
  }

  // The empty vo.orgId is accepted and stands for the company of the signed-in user; naming
  // another company's id is refused.
  static httplib::Params CompanyForm(const std::string& name, const std::string& token) {
    return {{"i", "0"},           {"from", "zs"},         {"vo.orgNature", "1001"}, {"token", token},
            {"vo.orgId", ""},     {"vo.orgCnName", name}, {"vo.orgContactName", "李四"},
            {"vo.customAddress", "深圳市福田区"}, {"vo.orgContactTel", "0755-12345678"}, {"vo.empCount", "25"},
            {"vo.remark", ""}};
  }
};

TEST_F(ProfileRoutes, TheFactoryCodeIsThePinyinOfTheShortNameCutToTwentyLetters) {
  // Latin letters are lowered, digits are kept, and spaces and punctuation are dropped. In the
  // third case zhong-hua-ren-min-gong-he is exactly 20 letters, so the syllables after it are cut.
  // A name with nothing usable gives an empty code.
  const std::pair<const char*, const char*> cases[] = {
      {"深圳一厂", "shenzhenyichang"},
      {"ABC 工厂-2", "abcgongchang2"},
      {"中华人民共和国广东省深圳市", "zhonghuarenmingonghe"},
      {"!!!", ""},
  };
  for (const auto& [name, code] : cases) {
    EXPECT_EQ(server::profile::FactoryCode(name), code) << name;
  }
  // The route has to agree with the function called directly above, and it answers signed-in users
  // only.
  const auto reply = Get("/amd/tranfer.to.pinyin", {{"i", "0"}, {"chsname", "深圳一厂"}}, s_own);
  EXPECT_EQ(reply.at("result").at("pinyin"), "shenzhenyichang") << reply.dump();
  EXPECT_EQ(Outcome(Get("/amd/tranfer.to.pinyin", {{"chsname", "深圳一厂"}}, "")), "请先登录");
}

TEST_F(ProfileRoutes, AddressesAreAddedAndChangedOnlyWithinTheUsersCompany) {
  const auto added = Get("/amd/usageaddress", AddressForm("一厂"), s_own);
  ASSERT_EQ(Outcome(added), "ok");
  const auto id = added.at("result").at("infoid").get<std::int64_t>();
  // The form carries no company id, so the stored organisation can only have come from the
  // session.
  EXPECT_EQ(Text("SELECT organisation_id || ' ' || code || ' ' || factory_full_name FROM usual_addresses WHERE id = ?1", id),
            std::to_string(s_own.companyId) + " gc1 一厂有限公司");

  // The other company names the id in an edit: refused, and the address stays as it was.
  auto edit = With(With(AddressForm("改名"), "actionType", "editSave"), "infoid", std::to_string(id));
  EXPECT_EQ(Outcome(Get("/amd/usageaddress", edit, s_other)), "地址不存在");
  EXPECT_EQ(Text("SELECT factory_name FROM usual_addresses WHERE id = ?1", id), "一厂");
  // A workmate of the same company may change it; an empty code is stored empty.
  EXPECT_EQ(Outcome(Get("/amd/usageaddress", With(edit, "code", ""), s_workmate)), "ok");
  // The bar makes an empty code visible: "改名|" means the column holds empty text.
  EXPECT_EQ(Text("SELECT factory_name || '|' || code FROM usual_addresses WHERE id = ?1", id), "改名|");

  const httplib::Params page = {{"ListType", "100"}, {"pager.pageSize", "9"}, {"pager.currentPage", "1"}};
  const auto own = Get("/amd/getUsageAddressList", page, s_own);
  // The suite shares one database and the next test saves another address for this same company.
  // This count of one therefore relies on the tests running in the order they are written.
  ASSERT_EQ(own.at("result").size(), 1u) << own.dump();
  EXPECT_EQ(own.at("result")[0].at("factoryFullName"), "改名有限公司");
  EXPECT_EQ(own.at("result")[0].at("code"), "");
  EXPECT_EQ(Get("/amd/getUsageAddressList", page, s_other).at("pageInfo").at("total"), 0);
}

TEST_F(ProfileRoutes, AnAddressSaveIsRefusedForMissingOrOverlongFields) {
  // Only the locationid is swapped for this one, so the form's district no longer contains it and
  // the region check must refuse the mix.
  const auto other = AnyRegion(40);
  // Fifty of these characters take 150 bytes in UTF-8. Accepting 50 and refusing 51 shows that the
  // limit counts characters, not bytes.
  std::string fiftyHan;
  for (int i = 0; i < 50; ++i) {
    fiftyHan += "厂";
  }
  const auto fiftyOneHan = fiftyHan + "厂";
  struct Case {
    std::string field, value, outcome;
  };
  // Blanks alone count as empty, and 21 letters are one over the limit for the code. The editSave
  // case fails because the form has no infoid to find an address by. The one "ok" case really
  // stores an address.
  const Case cases[] = {
      {"contactMobile", "", "联系电话不为空"},
      {"contactMobile", "   ", "联系电话不为空"},
      {"factoryAddress", "", "详细地址不为空"},
      {"locationid", "", "省市县区不完整"},
      {"locationid", "abc", "省市县区不完整"},
      {"locationid", other.location, "省市县区不完整"},
      {"factoryName", fiftyOneHan, "工厂简称不能超过50个字"},
      {"factoryName", fiftyHan, "ok"},
      {"code", std::string(21, 'a'), "工厂代码不能超过20个字"},
      {"actionType", "remove", "未知的操作"},
      {"actionType", "editSave", "地址不存在"},
  };
  for (const auto& item : cases) {
    EXPECT_EQ(Outcome(Get("/amd/usageaddress", With(AddressForm("二厂"), item.field, item.value), s_workmate)),
              item.outcome)
        << item.field << "=" << item.value;
  }
}

TEST_F(ProfileRoutes, PersonalDataIsTheSignedInUsersOwn) {
  const httplib::Params form = {{"i", "0"},          {"loginid", s_own.mobile}, {"username", "赵六"}, {"engName", ""},
                                {"officephone", "0755-1"}, {"qq", "10001"},     {"email", "z@example.com"}};
  // The login id the page sends names someone else: the session's user is the one changed.
  ASSERT_EQ(Outcome(Get("/aperm/vendor/filldetail/683O2733625.chs", form, s_workmate)), "ok");
  const auto workmate = Get("/api/get.user.info", {{"i", "0"}}, s_workmate).at("result");
  EXPECT_EQ(workmate.at("loginid"), s_workmate.mobile);
  EXPECT_EQ(workmate.at("username"), "赵六");
  EXPECT_EQ(workmate.at("qq"), "10001");
  // The user whose login id was in the form keeps the name given at set-up, "用户" plus the mobile
  // from its eighth digit on.
  EXPECT_EQ(Get("/api/get.user.info", {{"i", "0"}}, s_own).at("result").at("username"), "用户8001");

  auto tooLong = form;
  tooLong.erase("qq");
  // One character over the limit of 25.
  tooLong.emplace("qq", std::string(26, '1'));
  EXPECT_EQ(Outcome(Get("/aperm/vendor/filldetail/683O2733625.chs", tooLong, s_workmate)), "办公QQ不能超过25个字");
  auto noName = form;
  // A field left out altogether is refused as an empty one would be.
  noName.erase("username");
  EXPECT_EQ(Outcome(Get("/aperm/vendor/filldetail/683O2733625.chs", noName, s_workmate)), "用户名不为空");
}

TEST_F(ProfileRoutes, TheCompanyIsCertifiedByTheOperatorOnTheDocumentsItHandedIn) {
  // The steps below build on each other: the status goes from "" to "0" on the save, "1" on
  // certify and "2" on reject. Moving a step changes what the later ones find.
  auto info = Get("/api/get.owner.info", {{"i", "0"}}, s_own).at("result");
  EXPECT_EQ(info.at("ownerInfo").at("orgCnName"), "本公司");
  EXPECT_EQ(info.at("ownerInfo").at("orgStatus"), "");
  EXPECT_TRUE(info.at("orgCertificateList").empty());

  // Without a licence the save is refused and nothing changes.
  EXPECT_EQ(Get("/api/check.owner.licence", {{"token", "T1"}}, s_own).at("result").at("count"), 0);
  EXPECT_EQ(Outcome(Get("/restful/regservice/step34", CompanyForm("本公司", "T1"), s_own)), "请上传营业执照");
  // A lone bar means both columns are still empty, so the refused save wrote neither the status
  // nor the contact name.
  EXPECT_EQ(Text("SELECT org_status || '|' || contact_name FROM organisations WHERE id = ?1", s_own.companyId), "|");

  // The order form's frame shares the page's token: what it files is no licence.
  Upload(s_own, "T1", "装箱单.pdf", false);
  EXPECT_EQ(Get("/api/check.owner.licence", {{"token", "T1"}}, s_own).at("result").at("count"), 0);
  Upload(s_own, "T1", "执照.pdf");
  EXPECT_EQ(Get("/api/check.owner.licence", {{"token", "T1"}}, s_own).at("result").at("count"), 1);
  // The token alone gives no access: another user asking with the same T1 counts nothing.
  EXPECT_EQ(Get("/api/check.owner.licence", {{"token", "T1"}}, s_other).at("result").at("count"), 0);

  // From here the licence is in place, so each refusal comes from the one field that is wrong.
  // They leave the upload usable, as the good save afterwards still goes through with T1.
  EXPECT_EQ(Outcome(Get("/restful/regservice/step34",
                        With(CompanyForm("本公司", "T1"), "vo.orgId", std::to_string(s_other.companyId)), s_own)),
            "公司不存在");
  EXPECT_EQ(Outcome(Get("/restful/regservice/step34", CompanyForm("别的公司", "T1"), s_own)), "企业名称已被使用");
  EXPECT_EQ(Outcome(Get("/restful/regservice/step34", With(CompanyForm("本公司", "T1"), "vo.empCount", "12a"), s_own)),
            "企业人数应为数字");
  // 31 digits, one over the limit.
  EXPECT_EQ(Outcome(Get("/restful/regservice/step34",
                        With(CompanyForm("本公司", "T1"), "vo.orgContactTel", std::string(31, '1')), s_own)),
            "联系电话不能超过30个字");
  ASSERT_EQ(Outcome(Get("/restful/regservice/step34", CompanyForm("本公司新名", "T1"), s_own)), "ok");

  // Reading as the workmate shows that the data belongs to the company and not to the user who
  // saved it.
  info = Get("/api/get.owner.info", {{"i", "0"}}, s_workmate).at("result");
  EXPECT_EQ(info.at("ownerInfo").at("orgCnName"), "本公司新名");
  EXPECT_EQ(info.at("ownerInfo").at("orgStatus"), "0");
  EXPECT_EQ(info.at("ownerInfo").at("empCount"), "25");
  // Two files were uploaded under T1, but the one from the order form's frame is not handed in as
  // a certificate.
  ASSERT_EQ(info.at("orgCertificateList").size(), 1u);
  EXPECT_EQ(info.at("orgCertificateList")[0].at("fileName"), "执照.pdf");
  // Each frame lists its own filing; the company's frame of a later page also shows what the
  // company handed in, without a way to remove it there.
  EXPECT_EQ(FramePage(s_own, "T1", false).find("执照.pdf"), std::string::npos);
  EXPECT_NE(FramePage(s_own, "T1", false).find("装箱单.pdf"), std::string::npos);
  // Nothing was filed under T2, so the licence shown comes from the company's record. The uploaded
  // file has 16 bytes, about 0.016 KB, which prints as 0.0KB.
  const auto later = FramePage(s_workmate, "T2", true);
  EXPECT_NE(later.find("执照.pdf</span> (0.0KB, 已提交)"), std::string::npos) << later;
  EXPECT_EQ(later.find("装箱单.pdf"), std::string::npos);
  EXPECT_EQ(FramePage(s_other, "T2", true).find("执照.pdf"), std::string::npos);
  const auto others = Get("/api/get.owner.info", {{"i", "0"}}, s_other).at("result");
  EXPECT_EQ(others.at("ownerInfo").at("orgCnName"), "别的公司");
  EXPECT_TRUE(others.at("orgCertificateList").empty());

  std::string output;
  // This company has handed in nothing, so there is nothing to decide and both commands exit with
  // 1.
  EXPECT_EQ(Company({"certify", "--id", std::to_string(s_other.companyId)}, &output), 1) << output;
  EXPECT_EQ(Company({"reject", "--id", std::to_string(s_other.companyId)}, &output), 1) << output;
  EXPECT_EQ(Company({"list"}, &output), 0);
  // A line of the list holds id, state and name separated by tabs, with the documents indented
  // below it. Status "0" is printed as waiting.
  EXPECT_NE(output.find(std::to_string(s_own.companyId) + "\twaiting\t本公司新名\n\tdocument 执照.pdf: "),
            std::string::npos)
      << output;
  ASSERT_EQ(Company({"certify", "--id", std::to_string(s_own.companyId)}, &output), 0) << output;
  EXPECT_EQ(Get("/api/get.owner.info", {{"i", "0"}}, s_own).at("result").at("ownerInfo").at("orgStatus"), "1");

  // Once certified the name is locked; the other fields may still change and the state stays.
  EXPECT_EQ(Outcome(Get("/restful/regservice/step34", CompanyForm("又一个名字", ""), s_own)), "企业已认证,名称不能修改");
  // The token is empty here: a certified company can save without uploading a licence again.
  EXPECT_EQ(Outcome(Get("/restful/regservice/step34", With(CompanyForm("本公司新名", ""), "vo.remark", "更新"), s_own)),
            "ok");
  EXPECT_EQ(Text("SELECT org_status || '|' || remark FROM organisations WHERE id = ?1", s_own.companyId), "1|更新");
  // Certification can be withdrawn, since reject also works on a company that is already
  // certified.
  EXPECT_EQ(Company({"reject", "--id", std::to_string(s_own.companyId)}), 0);
  EXPECT_EQ(Text("SELECT org_status FROM organisations WHERE id = ?1", s_own.companyId), "2");
  // An id that is not a number exits with 2, apart from the 1 of a refused decision.
  EXPECT_EQ(Company({"certify", "--id", "x"}), 2);
}

}  // namespace
}  // namespace profiletest
