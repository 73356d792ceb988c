// The account centre's own data in the real client on the stand-in server: usual addresses with
// the proposed factory code, personal and company data of two users on one page, the company's
// certification, and workmates with their computed management column.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { By } from 'selenium-webdriver';
import { signIn } from '../lib/page.mjs';
import { company, lastQuery, listRequest, mobile, password, startCentre, stopCentre, takeRequests, until } from './reriz.mjs';

const second = { mobile: '13900139000', password: 'Xyz+789!', name: '钱二' };

function sql(server, statement) {
  return execFileSync('sqlite3', [join(server.data, 'platform.db'), statement], { encoding: 'utf8' }).trim();
}

function message(driver, pageKey) {
  return driver.executeScript(`return $('.${pageKey} .qp_msg_div_2').text()`);
}

// Records what the message box and the message slots showed as each message arrived: an earlier
// message's timer may empty them soon after, sooner than a test polls.
function watchMessages(driver) {
  return driver.executeScript(`window.__shown = [];
    ['disMsg', 'disMsg2'].forEach(function (name) {
      var original = window[name];
      window[name] = function (html, anchor, ms) {
        original(html, anchor, ms);
        __shown.push($(name === 'disMsg' ? '.qp_msg_div' : '.reriz_r_content_li:visible .qp_msg_div_2').text());
      };
    });`);
}

function shown(driver, text) {
  return until(driver, `return __shown.indexOf(${JSON.stringify(text)}) >= 0`, `message ${text}`);
}

// Presses "确认" of the confirm box and waits for the message the reply shows.
async function confirmAndWait(driver, text) {
  await until(driver, "return $('.qp_confirm_div').is(':visible')", 'confirm box');
  await driver.executeScript("__shown = []; $('.qp_confirm_div a:contains(确认)').click();");
  await shown(driver, text);
}

async function signInAs(driver, who) {
  await driver.executeScript('exit()');
  await until(driver, 'return isonline_ == 0', 'signed out');
  await signIn(driver, who.mobile, who.password, `return isonline_ == 1 && zjhloginid_ == ${JSON.stringify(who.mobile)}`, `signed in as ${who.mobile}`);
  await driver.executeScript("document.getElementById('a_reriz_htm').click()");
  await until(driver, "return $('#reriz_content_ul').is(':visible')", 'account centre open');
}

describe('profile, company, addresses and workmates', () => {
  let centre;
  let driver;
  let region;

  before(async () => {
    centre = await startCentre();
    driver = centre.driver;
    await watchMessages(driver);
    region = sql(centre.server, 'SELECT c.province_id, c.id, d.id, l.id, p.name, c.name, d.name, l.name FROM locations l ' +
      'JOIN districts d ON d.id = l.district_id JOIN cities c ON c.id = d.city_id JOIN provinces p ON p.id = c.province_id ' +
      'ORDER BY l.id LIMIT 1').split('|');
  });

  after(async () => stopCentre(centre));

  it('checks the address form in order, then saves; infoid 0 sends "addSave"', async () => {
    await driver.executeScript("toRerizPage('myzjhuseaddresslist')");
    await until(driver, "return $('#myzjhuseaddresslist').is(':visible')", 'address page');
    const steps = [
      ['', "$('.myzjhuseaddresslist #contactMobile').val('13800138000')", '联系电话不为空'],
      [null, `$('.myzjhuseaddresslist #locationId').val('${region[3]}')`, '省市县区不完整'],
      [null, "$('.myzjhuseaddresslist #factoryAddress').val('福中路1号')", '详细地址不为空'],
    ];
    for (const [, fill, expected] of steps) {
      await driver.executeScript("$('.myzjhuseaddresslist .qp_msg_div_2').html(''); saveAddress()");
      assert.equal(await message(driver, 'myzjhuseaddresslist'), expected);
      await driver.executeScript(fill);
    }
    await driver.executeScript(`
      $('.myzjhuseaddresslist #infoid').val('0');
      $('.myzjhuseaddresslist #provinceId').val(arguments[0][0]); $('.myzjhuseaddresslist #cityId').val(arguments[0][1]);
      $('.myzjhuseaddresslist #districtId').val(arguments[0][2]);
      $('.myzjhuseaddresslist #provinceName').val(arguments[0][4]); $('.myzjhuseaddresslist #cityName').val(arguments[0][5]);
      $('.myzjhuseaddresslist #districtName').val(arguments[0][6]); $('.myzjhuseaddresslist #locationName').val(arguments[0][7]);
      $('.myzjhuseaddresslist #factoryName').val('一厂'); $('.myzjhuseaddresslist #code').val('yc');`, region);
    await takeRequests(driver);
    await driver.executeScript('saveAddress()');
    assert.equal(await driver.executeScript("return $('.qp_confirm_div .qp_confirm_msg_div').text()"), '确认提交?');
    await confirmAndWait(driver, '保存成功');
    const query = await lastQuery(driver, '/amd/usageaddress');
    assert.deepEqual(query.map(([name]) => name), ['i', 'actionType', 'infoid', 'factoryName', 'code', 'contactMobile',
      'provinceid', 'cityid', 'districtid', 'locationid', 'provincename', 'cityname', 'districtname', 'locationname',
      'factoryAddress']);
    assert.deepEqual(query.slice(0, 3), [['i', '0'], ['actionType', 'addSave'], ['infoid', '0']]);

    await listRequest(driver, 'myzjhuseaddresslist', '/amd/getUsageAddressList', "toRerizPage('myzjhuseaddresslist')");
    const row = await driver.executeScript("return $('#myzjhuseaddresslist .td__ul').first().children().map(function () { return $(this).text(); }).get()");
    assert.deepEqual(row.slice(1, 3), ['一厂', 'yc']);
    assert.equal(await driver.executeScript("return $('.myzjhuseaddresslist #factoryName').val() + $('#myzjhuseaddresslist_pcdl').val()"), '');
  });

  it('loads a row into the form, emptying the code a row has none of', async () => {
    const rows = [
      { infoid: 7, factoryName: '甲厂', code: 'jc', factoryFullName: '甲厂全称', contactPerson: '甲', contactMobile: '1', factoryAddress: '甲路',
        provinceid: 1, cityid: 2, districtid: 3, locationid: 4, provincename: '广东省', cityname: '深圳市', districtname: '福田区', locationname: '华富街道' },
      { infoid: 8, factoryName: '乙厂', code: '', factoryFullName: '', contactPerson: '', contactMobile: '2', factoryAddress: '乙路',
        provinceid: 5, cityid: 6, districtid: 7, locationid: 8, provincename: '广东省', cityname: '东莞市', districtname: '虎门镇', locationname: '' },
    ];
    await driver.executeScript(`pageInfo.currentPage = 1; getRerizList_('myzjhuseaddresslist',
      { returnCode: 1, result: arguments[0], pageInfo: { pages: 1, total: 2, pageSize: 9, currentPageInit: 1 } });`, rows);
    const form = () => driver.executeScript(`return ['infoid', 'factoryName', 'code', 'factoryFullName', 'locationId', 'cityName']
      .map(function (id) { return $('.myzjhuseaddresslist #' + id).val(); }).concat($('#myzjhuseaddresslist_pcdl').val())`);
    await driver.findElement(By.id('setAddress_li_1')).click();
    assert.deepEqual(await form(), ['7', '甲厂', 'jc', '甲厂全称', '4', '深圳市', '广东省-深圳市-福田区-华富街道']);
    await driver.findElement(By.id('setAddress_li_2')).click();
    assert.deepEqual(await form(), ['8', '乙厂', '', '', '8', '东莞市', '广东省-东莞市-虎门镇-']);
    await driver.executeScript('setAddress()');
    assert.deepEqual(await form(), ['', '', '', '', '', '', '']);
  });

  it('proposes the pinyin of a short name as the code, over a code typed before', async () => {
    await driver.executeScript("setAddress(); $('.myzjhuseaddresslist #code').val('typed');");
    await driver.findElement(By.css('.myzjhuseaddresslist #factoryName')).sendKeys('深圳一厂\t');
    await until(driver, "return $('.myzjhuseaddresslist #code').val() === 'shenzhenyichang'", 'pinyin code');
  });

  it('computes the workmate rows\' management column from the signed-in role ids and the status', async () => {
    const rows = [{ id: 1, roleIds: '11', username: '甲', roles: '管理员', email: '', loginid: '1', status: 1 },
      { id: 2, roleIds: '12', username: '乙', roles: '下单员', email: '', loginid: '2', status: 0 }];
    const cases = [[',11,12,', false], [',12,', true], ['', false], [',111,', true]];
    for (const [roles, hidden] of cases) {
      const drawn = await driver.executeScript(`zjhroleids_ = arguments[1]; pageInfo.currentPage = 1;
        getRerizList_('myzjhworkmatelist', { returnCode: 1, result: arguments[0], pageInfo: { pages: 1, total: 2, pageSize: 8, currentPageInit: 1 } });
        return $('#myzjhworkmatelist .td__ul').map(function () { var cell = $(this).children().last();
          return [cell.hasClass('dis_none'), cell.find('.color-red').hasClass('dis_none'), cell.find('[id^=stopUser_]').hasClass('dis_none')]; }).get();`,
      rows, roles);
      assert.deepEqual(drawn, [hidden, true, false, hidden, false, true], roles);
    }
    await driver.executeScript("zjhroleids_ = ',11,'");
  });

  it('checks the add form in order and adds a workmate who gets a password by text message', async () => {
    await listRequest(driver, 'myzjhworkmatelist', '/aperm/vendor/getUserList/hil', "toRerizPage('myzjhworkmatelist')");
    await until(driver, 'return roleList.length === 3', 'role catalogue');
    const fields = ['username', 'mobile', 'email'];
    const cases = [
      [['', '', ''], '姓名不为空'], [['孙三', '', ''], '手机号不为空'], [['孙三', '12345678901', ''], '手机号格式不正确'],
      [['孙三', '13700137000', ''], '邮箱不为空'], [['孙三', '13700137000', 'sun@'], '邮箱格式不正确'],
      [['孙三', '13700137000', 'sun@example.com'], '角色不为空'],
    ];
    for (const [values, expected] of cases) {
      await driver.executeScript(`var v = arguments[1]; arguments[0].forEach(function (f, i) { $('#myzjhworkmatelist_vo_' + f).val(v[i]); });
        $('.myzjhworkmatelist .qp_msg_div_2').html(''); addWorkMate(document.getElementById('addWorkMate_a'));`, fields, values);
      assert.equal(await message(driver, 'myzjhworkmatelist'), expected);
    }
    await driver.findElement(By.id('myzjhworkmatelist_vo_name')).click();
    await driver.findElement(By.css("#PoPy a[data-name='下单员']")).click();
    assert.equal(await driver.executeScript("return $('#myzjhworkmatelist_vo_id').val()"), '12');
    await driver.executeScript("addWorkMate(document.getElementById('addWorkMate_a'))");
    await confirmAndWait(driver, '保存成功');
    await until(driver, "return $('#myzjhworkmatelist .td__ul').length === 2", 'list with the new workmate');
    assert.equal(await driver.executeScript(`return $('.myzjhworkmatelist input[id^=myzjhworkmatelist_vo_]').map(function () {
      return this.value; }).get().join('')`), '');
    const outbox = centre.server.command('sms', 'list', '--mobile', '13700137000');
    assert.match(outbox, /默认密码：[A-Za-z0-9]{10}，/);
  });

  it('sends no role change for the role a workmate has, and stops an account after confirmation', async () => {
    const row = await driver.executeScript("return $('#myzjhworkmatelist .td__ul').map(function () { return $(this).find('li').eq(3).text(); }).get()");
    const n = row.indexOf('13700137000') + 1;
    await takeRequests(driver);
    await driver.executeScript(`$('#myzjhworkmatelist_role_id_${n}').val('12'); $('#setUserRole_${n}').click();`);
    await driver.executeScript(`$('#myzjhworkmatelist_role_id_${n}').val(''); $('#setUserRole_${n}').click();`);
    assert.equal(await driver.executeScript("return $('.myzjhworkmatelist .qp_msg_div_3').text()"), '请选择角色');
    assert.equal(await lastQuery(driver, '/aperm/vendor/setuserrole/079K53.chs'), null);

    await driver.executeScript(`$('#stopUser_${n}').click()`);
    assert.equal(await driver.executeScript("return $('.qp_confirm_div .qp_confirm_msg_div').text()"), '停用账号会导致用户不能登录，确认?');
    await confirmAndWait(driver, '保存成功');
    await until(driver, `return $('#myzjhworkmatelist .td__ul').filter(function () { return $(this).find('li').eq(3).text() === '13700137000'; })
      .find('.color-red').is(':visible')`, 'stopped row');
    assert.equal(sql(centre.server, "SELECT status FROM users WHERE mobile = '13700137000'"), '0');
  });

  it('shows each user only their own personal and company data, and certifies through the operator', async () => {
    await driver.executeScript("toRerizPage('myzjhmyinfolist')");
    await until(driver, "return $('.myzjhmyinfolist #username').val() === '王账户'", 'first user\'s data');
    await driver.executeScript("toRerizPage('myzjhcompanyinfolist')");
    await until(driver, `return $('.myzjhcompanyinfolist #orgCnName').val() === ${JSON.stringify(company)}`, 'company');
    assert.deepEqual(await driver.executeScript(`var name = $('.myzjhcompanyinfolist #orgCnName');
      return [name.prop('readOnly'), name.prop('disabled'), $('#createCustomInfo_a').text(), $('#createCustomInfo').is(':visible')]`),
    [true, true, '更新资料', true]);
    const frame = new URL(await driver.executeScript("return $('#myzjhcompanyinfolist_upload_ifr').attr('src')"));
    assert.equal(frame.pathname, '/zs1/zs_up_order.htm');
    assert.deepEqual(['mobile', 'class', 'orgStatus', 'orgCertificateList'].map((name) => frame.searchParams.get(name)),
      [mobile, 'newpic2_file_div', '1', '[]']);

    centre.server.addUser(second.password, '--mobile', second.mobile, '--name', second.name,
      '--company', '临时', '--roles', '11');
    sql(centre.server, `UPDATE organisations SET name = '' WHERE name = '临时'`);
    await signInAs(driver, second);
    await driver.executeScript("toRerizPage('myzjhmyinfolist')");
    await until(driver, `return $('.myzjhmyinfolist #username').val() === '${second.name}'`, 'second user\'s data');
    assert.equal(await driver.executeScript("return $('.myzjhmyinfolist #loginid').val()"), second.mobile);
    await driver.executeScript("$('.myzjhcompanyinfolist #orgCnName').val('x'); toRerizPage('myzjhcompanyinfolist')");
    await until(driver, "return $('#createCustomInfo').is(':visible')", 'company reply');
    assert.deepEqual(await driver.executeScript(`var name = $('.myzjhcompanyinfolist #orgCnName');
      return [name.val(), name.prop('readOnly'), name.prop('disabled')]`), ['', false, false]);

    // Without a licence on file the save stops before the confirm box.
    await driver.executeScript(`$('.myzjhcompanyinfolist #orgCnName').val('钱氏贸易有限公司');
      $('.myzjhcompanyinfolist #orgContactName').val('钱二'); $('.myzjhcompanyinfolist #customAddress').val('深圳');
      $('.myzjhcompanyinfolist #orgContactTel').val('0755-1'); __shown = []; saveCustomInfo();`);
    await shown(driver, '请上传营业执照');
    assert.equal(await driver.executeScript("return $('.qp_confirm_div').is(':visible')"), false);

    const scan = join(centre.server.data, 'licence.pdf');
    writeFileSync(scan, '%PDF-1.4\n% licence\n');
    await driver.switchTo().frame(await driver.findElement(By.id('myzjhcompanyinfolist_upload_ifr')));
    await driver.findElement(By.id('upload_file')).sendKeys(scan);
    await driver.wait(async () => (await driver.findElements(By.css('.newpic2_file_div li'))).length === 1, 10000, 'uploaded');
    await driver.switchTo().defaultContent();
    await driver.executeScript('saveCustomInfo()');
    await confirmAndWait(driver, '保存成功');
    const id = sql(centre.server, "SELECT id FROM organisations WHERE name = '钱氏贸易有限公司'");
    assert.match(centre.server.command('company', 'list'), new RegExp(`${id}\twaiting\t钱氏贸易有限公司\n\tdocument licence.pdf`));
    centre.server.command('company', 'certify', '--id', id);
    await driver.executeScript("toRerizPage('myzjhcompanyinfolist')");
    await until(driver, "return $('#createCustomInfo_a').text() === '更新资料' && $('.myzjhcompanyinfolist #orgCnName').prop('disabled')", 'certified');
  });

  it('signs in an added workmate with the password from the text message', async () => {
    const other = '13700137003';
    await signInAs(driver, { mobile, password });
    await listRequest(driver, 'myzjhworkmatelist', '/aperm/vendor/getUserList/hil', "toRerizPage('myzjhworkmatelist')");
    await until(driver, 'return roleList.length === 3', 'role catalogue');
    await driver.executeScript(`$('#myzjhworkmatelist_vo_username').val('周五'); $('#myzjhworkmatelist_vo_mobile').val('${other}');
      $('#myzjhworkmatelist_vo_email').val('zhou@example.com'); $('#myzjhworkmatelist_vo_id').val('12');
      $('#myzjhworkmatelist_vo_name').val('下单员'); addWorkMate(document.getElementById('addWorkMate_a'));`);
    await confirmAndWait(driver, '保存成功');
    const sent = /默认密码：([A-Za-z0-9]+)，/.exec(centre.server.command('sms', 'list', '--mobile', other))?.[1];
    await signInAs(driver, { mobile: other, password: sent });
    assert.equal(await driver.executeScript('return [zjhcompanyname_, zjhroleids_].join()'), `${company},,12,`);
  });

  it('lets a head count typed as a number stand, "1." included, and asks for a whole one on saving', async () => {
    await signInAs(driver, { mobile, password });
    await driver.executeScript("toRerizPage('myzjhcompanyinfolist')");
    await until(driver, "return $('#createCustomInfo').is(':visible')", 'company reply');
    const field = await driver.findElement(By.css('.myzjhcompanyinfolist #empCount'));
    const typed = [];
    for (const keys of ['1.', '5', 'x', '12.5']) {
      if (keys === '12.5') await field.clear();
      await field.sendKeys(keys);
      typed.push(await field.getAttribute('value'));
    }
    assert.deepEqual(typed, ['1.', '1.5', '', '12.5']);
    await driver.executeScript(`$('.myzjhcompanyinfolist #orgContactName').val('王账户');
      $('.myzjhcompanyinfolist #customAddress').val('深圳'); $('.myzjhcompanyinfolist #orgContactTel').val('0755-1');
      __shown = []; saveCustomInfo();`);
    await shown(driver, '企业人数应为整数');
    assert.equal(await driver.executeScript("return $('.qp_confirm_div').is(':visible')"), false);
    await field.clear();
  });
  it('lays the forms out without wrapped buttons, narrow boxes, white read-only fields or black stars', async () => {
    await signInAs(driver, { mobile, password });
    const layout = await driver.executeScript(`const box = (selector) => $(selector)[0].getBoundingClientRect();
      const look = (selector) => { const style = getComputedStyle($(selector)[0]); return [style.backgroundColor, style.color]; };
      toRerizPage('myzjhwalletlist');
      const wallet = [box('#exportWalletXls_a').top, box('#myzjhwalletlist .reriz_filter_div a.reriz_btn_div').top];
      toRerizPage('myzjhworkmatelist');
      const email = $('#myzjhworkmatelist_vo_email').val('zhang.san@example-logistics.com')[0];
      const emailFits = email.scrollWidth <= email.clientWidth;
      const forms = {};
      for (const page of ['myzjhmyinfolist', 'myzjhmodifypwdlist', 'myzjhwalletregistorglist']) {
        toRerizPage(page);
        forms[page] = { readOnly: look('#' + page + ' input[readonly]')[0],
          stars: $('#' + page + ' em').map(function () { return look(this)[1]; }).get().filter((c, i, all) => all.indexOf(c) === i),
          bareStars: $('#' + page + ' label').contents().add($('#' + page + ' label span').contents())
            .filter(function () { return this.nodeType === 3 && this.nodeValue.indexOf('*') >= 0; }).length };
      }
      const lefts = $('#myzjhwalletregistorglist input[type="text"]').map(function () { return this.getBoundingClientRect().left; }).get();
      toRerizPage('myzjhuseaddresslist');
      const address = $('#myzjhuseaddresslist .rz_address_form input[type="text"]').map(function () {
        return Math.round(this.getBoundingClientRect().left); }).get();
      return { wallet, emailFits, forms, bankLefts: lefts.filter((x, i, all) => all.indexOf(x) === i).length, address };`);
    assert.deepEqual(layout.address.slice(3), [...layout.address.slice(0, 3), layout.address[0]], 'the address boxes in three columns');
    assert.equal(layout.wallet[0], layout.wallet[1], 'the export on the query button\'s line');
    assert.equal(layout.emailFits, true);
    assert.equal(layout.bankLefts, 1, 'the bank transfer\'s boxes start at one place');
    for (const [page, form] of Object.entries(layout.forms)) {
      assert.equal(form.readOnly, 'rgb(245, 245, 245)', page);
      assert.deepEqual(form.stars, ['rgb(255, 77, 77)'], page);
      assert.equal(form.bareStars, 0, `${page}: every star in its own red mark`);
    }
  });
});
